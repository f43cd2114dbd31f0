#include "support/exception.h"

#include <cstring>

#include "diagnostics/log.h"

CGFXException::CGFXException(int32_t errorCode, const char* text) : code(errorCode), message{} {
  // The zeroed last byte ends text cut at 511 characters.
  std::strncpy(message, text ? text : "", sizeof message - 1);
}

void ThrowOutOfMemory(const char* where) {
  GFX_LOG_ERROR("the heap is exhausted (%s): CGFXException thrown to the engine", where != nullptr ? where : "");
  throw CGFXException(kOutOfMemoryCode, where);
}
