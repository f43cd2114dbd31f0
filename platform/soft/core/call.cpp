#include "platform/soft/core/call.h"

#include "platform/soft/core/faults.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

std::string MethodKey(const std::string& interfaceName, const std::string& method) {
  return interfaceName.empty() ? method : interfaceName + "::" + method;
}

ResultFamily FamilyOf(const std::string& interfaceName, const std::string& method) {
  if (method == "QueryInterface") return ResultFamily::Com;
  if (interfaceName.starts_with("IDirect3D")) return ResultFamily::Direct3D;
  return ResultFamily::DirectDraw;
}

}  // namespace

// Calls take a handful of arguments; room for them up front spares the
// allocations of growing, as calls are made by the million.
constexpr std::size_t kUsualArguments = 8;
constexpr std::size_t kUsualLineLength = 160;

Call::Call(std::string_view interfaceName, int objectId, std::string_view method)
    : interface_(interfaceName), method_(method), objectId_(objectId) {
  arguments_.reserve(kUsualArguments);
  std::string key = MethodKey(interface_, method_);
  trace::CountCall(key);
  fault_ = faults::CheckCall(key);
  slot_ = trace::Reserve();
}

Call::Call(std::string_view function, Answer answer) : Call("", 0, function) { answer_ = answer; }

Call::~Call() {
  if (!finished_) Finish("(no result)");
}

Call& Call::Arg(std::string_view name, std::string value) {
  arguments_.emplace_back(std::string(name), std::move(value));
  return *this;
}

namespace {
std::size_t failedCalls = 0;
}  // namespace

std::size_t FailedCallCount() { return failedCalls; }

HRESULT Call::Return(HRESULT result) {
  if (FAILED(result)) ++failedCalls;
  Finish(ResultText(result, FamilyOf(interface_, method_)));
  return result;
}

HRESULT Call::ReturnFault() {
  ++failedCalls;
  if (answer_ == Answer::Bool) {
    Finish("FALSE (injected)");
    return FALSE;
  }
  HRESULT result = fault_.value_or(E_FAIL);
  Finish(ResultText(result, FamilyOf(interface_, method_)) + " (injected)");
  return result;
}

BOOL Call::ReturnBool(BOOL result) {
  Finish(result ? "TRUE" : "FALSE");
  return result;
}

ULONG Call::ReturnCount(ULONG count) {
  Finish(std::to_string(count));
  return count;
}

void Call::ReturnVoid() { Finish(""); }

void Call::Finish(std::string result) {
  if (finished_) return;
  finished_ = true;
  std::string line;
  line.reserve(kUsualLineLength);
  if (!interface_.empty()) {
    line += interface_;
    line += '#';
    line += std::to_string(objectId_);
    line += '.';
  }
  line += method_;
  line += '(';
  for (std::size_t i = 0; i < arguments_.size(); ++i) {
    if (i > 0) line += ", ";
    line += arguments_[i].first;
    line += '=';
    line += arguments_[i].second;
  }
  line += ')';
  if (!result.empty()) {
    line += " -> ";
    line += result;
  }
  trace::Write(slot_, std::move(line));
}

HRESULT NotYetSupported(std::string_view interfaceName, int objectId, std::string_view method) {
  Call call(interfaceName, objectId, method);
  SOFT_RETURN_IF_FAULTED(call);
  return call.Return(DDERR_UNSUPPORTED);
}

}  // namespace soft
