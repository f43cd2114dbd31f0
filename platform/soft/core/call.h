// The one seam every traced platform entry point goes through. A Call is made
// at the top of the entry point: it counts the call, asks the fault rules
// whether this call must fail, and reserves the call's trace line, so that
// calls made from inside it (enumeration callbacks, releases of children)
// follow it in the trace. The line is written when the call returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/core/trace.h"

namespace soft {

class Call {
 public:
  // A method of an object: "IDirectDraw7", 1, "GetCaps".
  Call(std::string_view interfaceName, int objectId, std::string_view method);
  // A free function: "DirectDrawCreateEx".
  explicit Call(std::string_view function);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // Arguments in the order they are added; values a call hands back (created
  // objects, rectangles filled in) may be added before it returns.
  Call& Arg(std::string_view name, std::string value);

  // A fault rule fired for this call: it must fail with ReturnFault().
  bool Faulted() const { return fault_.has_value(); }

  // Finish the call: write its trace line and hand back the result.
  HRESULT Return(HRESULT result);
  HRESULT ReturnFault();            // the injected code
  BOOL ReturnBool(BOOL result);
  BOOL ReturnBoolFault();           // FALSE, for calls that answer BOOL
  ULONG ReturnCount(ULONG count);   // reference counts of AddRef and Release
  void ReturnVoid();

 private:
  void Finish(std::string result);

  std::string interface_;
  std::string method_;
  int objectId_ = 0;
  std::vector<std::pair<std::string, std::string>> arguments_;
  std::optional<HRESULT> fault_;
  trace::Slot slot_;
  bool finished_ = false;
};

// A method the platform does not implement yet: traced like any other call,
// answering DDERR_UNSUPPORTED (the same code as E_NOTIMPL).
HRESULT NotYetSupported(std::string_view interfaceName, int objectId, std::string_view method);

}  // namespace soft
