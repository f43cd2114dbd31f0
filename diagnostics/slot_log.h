// The observer of the forwarding device that the module hands out when the
// log is on: it names every line written inside a slot after the slot,
// writes an error line when a slot answers false or null after a platform
// call failed in it, and at trace level writes each call with its arguments
// and its answer.
#pragma once

#include <string>
#include <type_traits>

#include "device/gfx_device.h"
#include "diagnostics/log.h"
#include "diagnostics/platform_calls.h"
#include "forwarding/forwarding_device.h"

namespace diagnostics {

void AppendNumber(std::string& text, long long value);
void AppendUnsigned(std::string& text, unsigned long long value);
void AppendFloat(std::string& text, double value);
void AppendPointer(std::string& text, const void* pointer);
void AppendMode(std::string& text, const DisplayMode* mode);
void AppendRect(std::string& text, const RECT* rect);

// One argument or answer as the trace line shows it: numbers, truth values,
// the mode and rectangle a pointer points at, other pointers as null or an
// address, records given by value as {...}.
template <typename Value>
void AppendValue(std::string& text, const Value& value) {
  using Type = std::remove_cv_t<Value>;
  if constexpr (std::is_same_v<Type, bool>) {
    text += value ? "true" : "false";
  } else if constexpr (std::is_enum_v<Type>) {
    AppendNumber(text, static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<Type> && std::is_signed_v<Type>) {
    AppendNumber(text, value);
  } else if constexpr (std::is_integral_v<Type>) {
    AppendUnsigned(text, value);
  } else if constexpr (std::is_floating_point_v<Type>) {
    AppendFloat(text, value);
  } else if constexpr (std::is_same_v<Type, const DisplayMode*> || std::is_same_v<Type, DisplayMode*>) {
    AppendMode(text, value);
  } else if constexpr (std::is_same_v<Type, const RECT*> || std::is_same_v<Type, RECT*>) {
    AppendRect(text, value);
  } else if constexpr (std::is_pointer_v<Type>) {
    AppendPointer(text, reinterpret_cast<const void*>(value));
  } else if constexpr (std::is_same_v<Type, forwarding::NoAnswer>) {
    text += "done";
  } else {
    text += "{...}";
  }
}

// True for an answer of false or null: a slot that failed.
template <typename Answer>
bool IsFailedAnswer(const Answer& answer) {
  using Type = std::remove_cv_t<Answer>;
  if constexpr (std::is_same_v<Type, bool>) return !answer;
  else if constexpr (std::is_pointer_v<Type>) return answer == nullptr;
  else return false;
}

void WriteSlotCall(const char* slot, const std::string& arguments);
void WriteSlotAnswer(const char* slot, const std::string& answer);
void WriteSlotFailure(const char* slot, bool nullAnswer);

class SlotLogObserver {
 public:
  template <int Index, typename... Arguments>
  void Before(forwarding::Slot<Index>, Arguments&... arguments) {
    SetLogOperation(forwarding::Slot<Index>::name);
    ResetPlatformFailureCount();
    if (LogEnabled(LogLevel::Trace)) {
      std::string text;
      ((text.empty() ? void() : void(text += ", "), AppendValue(text, arguments)), ...);
      WriteSlotCall(forwarding::Slot<Index>::name, text);
    }
  }

  template <int Index, typename Answer, typename... Arguments>
  void After(forwarding::Slot<Index>, Answer& answer, Arguments&...) {
    if (LogEnabled(LogLevel::Trace)) {
      std::string text;
      AppendValue(text, answer);
      WriteSlotAnswer(forwarding::Slot<Index>::name, text);
    }
    if (IsFailedAnswer(answer) && PlatformFailureCount() > 0)
      WriteSlotFailure(forwarding::Slot<Index>::name, std::is_pointer_v<Answer>);
    SetLogOperation(nullptr);
  }
};

using LoggingDevice = forwarding::ForwardingDevice<SlotLogObserver>;

}  // namespace diagnostics
