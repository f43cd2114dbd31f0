#include "diagnostics/slot_log.h"

#include <cstdio>

namespace diagnostics {

void AppendNumber(std::string& text, long long value) { text += std::to_string(value); }
void AppendUnsigned(std::string& text, unsigned long long value) { text += std::to_string(value); }

void AppendFloat(std::string& text, double value) {
  char number[32];
  std::snprintf(number, sizeof number, "%g", value);
  text += number;
}

void AppendPointer(std::string& text, const void* pointer) {
  if (pointer == nullptr) {
    text += "null";
    return;
  }
  char address[32];
  std::snprintf(address, sizeof address, "%p", pointer);
  text += address;
}

void AppendMode(std::string& text, const DisplayMode* mode) {
  if (mode == nullptr) {
    text += "null";
    return;
  }
  char description[48];
  std::snprintf(description, sizeof description, "%ux%ux%u", static_cast<unsigned>(mode->width),
                static_cast<unsigned>(mode->height), static_cast<unsigned>(mode->bitsPerPixel));
  text += description;
}

void AppendRect(std::string& text, const RECT* rect) {
  if (rect == nullptr) {
    text += "null";
    return;
  }
  char description[64];
  std::snprintf(description, sizeof description, "{%ld,%ld,%ld,%ld}", static_cast<long>(rect->left),
                static_cast<long>(rect->top), static_cast<long>(rect->right), static_cast<long>(rect->bottom));
  text += description;
}

void WriteSlotCall(const char* slot, const std::string& arguments) {
  WriteLogLine(LogLevel::Trace, "call %s(%s)", slot, arguments.c_str());
}

void WriteSlotAnswer(const char* slot, const std::string& answer) {
  WriteLogLine(LogLevel::Trace, "%s answers %s", slot, answer.c_str());
}

void WriteSlotFailure(const char* slot, bool nullAnswer) {
  WriteLogLine(LogLevel::Error, "%s answers %s after a failed platform call", slot, nullAnswer ? "null" : "false");
}

}  // namespace diagnostics
