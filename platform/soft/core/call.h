// The one seam every traced platform entry point goes through. A Call is made
// at the top of the entry point: it counts the call, asks the fault rules
// whether this call must fail, and reserves the call's trace line, so that
// calls made from inside it (enumeration callbacks, releases of children)
// follow it in the trace. The line is written when the call returns.
//
// While the trace is not recorded (SetTraceRecording(false)), a call only
// counts itself and consults the fault rules: arguments are given as
// functions that format them, and none of them runs.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/trace.h"

namespace soft {

// What a traced call hands back: a result code, or TRUE/FALSE.
enum class Answer { Result, Bool };

class Call {
 public:
  // A method of an object: "IDirectDraw7", 1, "GetCaps". The names outlive
  // the call (they are the entry points' literals).
  Call(std::string_view interfaceName, int objectId, std::string_view method);
  // A free function: "DirectDrawCreateEx", or "GetClientRect" with Answer::Bool.
  explicit Call(std::string_view function, Answer answer = Answer::Result);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Arguments in the order they are added; values a call hands back (created
  // objects, rectangles filled in) may be added before it returns. The
  // argument is a function that formats the value: it runs at once, and
  // only while the trace is recorded.
  template <typename Format>
    requires std::invocable<Format&>
  Call& Arg(std::string_view name, Format&& format) {
    if (recorded_) arguments_.emplace_back(name, std::string(format()));
    return *this;
  }

  // A fault rule fired for this call: it must fail with ReturnFault(), as
  // SOFT_RETURN_IF_FAULTED does.
  bool Faulted() const { return fault_.has_value(); }

  // Finish the call: write its trace line and hand back the result.
  HRESULT Return(HRESULT result);
  // The injected code; FALSE for a call that answers BOOL.
  HRESULT ReturnFault();
  BOOL ReturnBool(BOOL result);
  ULONG ReturnCount(ULONG count);   // reference counts of AddRef and Release
  void ReturnVoid();

 private:
  template <typename Text>
  void Finish(Text&& result);
  void WriteLine(std::string_view result);

  std::string_view interface_;
  std::string_view method_;
  int objectId_ = 0;
  Answer answer_ = Answer::Result;
  bool recorded_ = false;
  bool finished_ = false;
  std::vector<std::pair<std::string_view, std::string>> arguments_;
  std::optional<HRESULT> fault_;
  trace::Slot slot_;
};

// The first thing every traced entry point does once its arguments are on
// the call: leave with the injected answer when a fault rule fired.
#define SOFT_RETURN_IF_FAULTED(call)                   \
  do {                                                 \
    if ((call).Faulted()) return (call).ReturnFault(); \
  } while (false)

// A method the platform does not implement yet: traced like any other call,
// answering DDERR_UNSUPPORTED (the same code as E_NOTIMPL).
HRESULT NotYetSupported(std::string_view interfaceName, int objectId, std::string_view method);

}  // namespace soft
