// What the compiler expects from a C runtime, for a program that has none.
#include <stddef.h>

extern "C" {

// Referenced by every object that uses floating point.
int _fltused = 0;

void* memset(void* destination, int value, size_t size) {
  auto* bytes = static_cast<volatile unsigned char*>(destination);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(value);
  return destination;
}

void* memcpy(void* destination, const void* source, size_t size) {
  auto* to = static_cast<volatile unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < size; ++i) to[i] = from[i];
  return destination;
}
}
