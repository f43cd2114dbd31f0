/*
 * Builds one line of text in a fixed buffer through chained calls, then sends it with its newline
 * in a single write. All characters pass through put, so the capacity is enforced in that one
 * place.
 */
#include "console.h"

#include "win32_imports.h"

void Line::put(char c) {
  // Text past 399 characters is dropped silently.
  if (length_ < kCapacity - 1) buffer_[length_++] = c;
}

Line& Line::text(const char* value) {
  if (value == nullptr) return text("(null)");
  while (*value != '\0') put(*value++);
  return *this;
}

Line& Line::unsigned_number(uint32 value) {
  // Enough for 4294967295; digits come out lowest first.
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) put(digits[--count]);
  return *this;
}

Line& Line::number(int32 value) {
  if (value >= 0) return unsigned_number(static_cast<uint32>(value));
  put('-');
  // Negated as unsigned, since -value would overflow for -2147483648.
  return unsigned_number(0u - static_cast<uint32>(value));
}

Line& Line::hex(uint32 value) {
  static const char kDigits[] = "0123456789ABCDEF";
  put('0');
  put('x');
  for (int shift = 28; shift >= 0; shift -= 4) put(kDigits[(value >> shift) & 0xF]);
  return *this;
}

Line& Line::pointer(const void* value) { return hex(static_cast<uint32>(reinterpret_cast<uintptr_t>(value))); }

Line& Line::decimal(float value, uint32 decimals) {
  if (value != value) return text("nan");
  if (value < 0) {
    put('-');
    value = -value;
  }
  // Keeps the whole part within uint32. The scale must fit too, so at most 9 decimals.
  if (value >= 4.0e9f) return text("huge");
  uint32 scale = 1;
  for (uint32 i = 0; i < decimals; ++i) scale *= 10;
  // Rounding before the split carries over: 0.996 with 2 decimals becomes 100.1, giving whole 1,
  // fraction 0, "1.00".
  const double scaled = static_cast<double>(value) * scale + 0.5;
  const uint32 whole = static_cast<uint32>(scaled / scale);
  const uint32 fraction = static_cast<uint32>(scaled - static_cast<double>(whole) * scale);
  unsigned_number(whole);
  if (decimals == 0) return *this;
  put('.');
  for (uint32 digit = scale / 10; digit > 0; digit /= 10) put(static_cast<char>('0' + fraction / digit % 10));
  return *this;
}

Line& Line::append(const Line& other) {
  for (uint32 i = 0; i < other.length_; ++i) put(other.buffer_[i]);
  return *this;
}

void Line::print() const {
  char out[kCapacity + 1];
  for (uint32 i = 0; i < length_; ++i) out[i] = buffer_[i];
  out[length_] = '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(kStdOutputHandle), out, length_ + 1, &written, nullptr);
}
