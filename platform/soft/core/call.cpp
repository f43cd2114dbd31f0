#include "platform/soft/core/call.h"

#include "platform/soft/core/faults.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

std::string MethodKey(std::string_view interfaceName, std::string_view method) {
  std::string key;
  key.reserve(interfaceName.size() + 2 + method.size());
  if (!interfaceName.empty()) {
    key += interfaceName;
    key += "::";
  }
  key += method;
  return key;
}

ResultFamily FamilyOf(std::string_view interfaceName, std::string_view method) {
  if (method == "QueryInterface") return ResultFamily::Com;
  if (interfaceName.starts_with("IDirect3D")) return ResultFamily::Direct3D;
  return ResultFamily::DirectDraw;
}

}  // namespace

// Calls take a handful of arguments; room for them up front spares the
// allocations of growing.
constexpr std::size_t kUsualArguments = 8;
constexpr std::size_t kUsualLineLength = 160;

template <typename Text>
void Call::Finish(Text&& result) {
  if (finished_) return;
  finished_ = true;
  if (recorded_) WriteLine(std::forward<Text>(result)());
}

Call::Call(std::string_view interfaceName, int objectId, std::string_view method)
    : interface_(interfaceName), method_(method), objectId_(objectId), recorded_(trace::Recorded()) {
  trace::CountAnyCall();
  if (!recorded_ && !faults::AnyCallRule()) return;
  std::string key = MethodKey(interface_, method_);
  fault_ = faults::CheckCall(key);
  if (!recorded_) return;
  arguments_.reserve(kUsualArguments);
  trace::CountCall(key);
  slot_ = trace::Reserve();
}

// The answer is set in the body because a delegating constructor cannot initialize members as
// well.
Call::Call(std::string_view function, Answer answer) : Call("", 0, function) { answer_ = answer; }

Call::~Call() {
  if (!finished_) Finish([] { return std::string("(no result)"); });
}

namespace {
std::size_t failedCalls = 0;
}  // namespace

std::size_t FailedCallCount() { return failedCalls; }

HRESULT Call::Return(HRESULT result) {
  if (FAILED(result)) ++failedCalls;
  Finish([&] { return ResultText(result, FamilyOf(interface_, method_)); });
  return result;
}

HRESULT Call::ReturnFault() {
  ++failedCalls;
  if (answer_ == Answer::Bool) {
    Finish([] { return std::string("FALSE (injected)"); });
    return FALSE;
  }
  HRESULT result = fault_.value_or(E_FAIL);
  Finish([&] { return ResultText(result, FamilyOf(interface_, method_)) + " (injected)"; });
  return result;
}

BOOL Call::ReturnBool(BOOL result) {
  Finish([&] { return std::string(result ? "TRUE" : "FALSE"); });
  return result;
}

ULONG Call::ReturnCount(ULONG count) {
  Finish([&] { return std::to_string(count); });
  return count;
}

void Call::ReturnVoid() {
  Finish([] { return std::string(); });
}

void Call::WriteLine(std::string_view result) {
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
