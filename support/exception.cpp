/*
 * Builds and throws the heap-failure exception.
 */
#include "support/exception.h"

#include <cstring>

CGFXException::CGFXException(int32_t errorCode, const char* text) : code(errorCode), message{} {
  // The zeroed last byte ends text cut at 511 characters.
  std::strncpy(message, text ? text : "", sizeof message - 1);
}

void ThrowOutOfMemory(const char* where) { throw CGFXException(kOutOfMemoryCode, where); }
