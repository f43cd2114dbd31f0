#include "platform/soft/core/faults.h"

#include <vector>

#include "platform/soft/control.h"

namespace soft {
namespace {

struct CallRule {
  std::string method;
  int nth = 0;  // 0: every call
  HRESULT result = 0;
  int seen = 0;
};

struct AllocationRule {
  int nth = 0;  // 0: every allocation
  int seen = 0;
};

struct FaultState {
  std::vector<CallRule> callRules;
  std::vector<AllocationRule> allocationRules;
  std::vector<AllocationRule> resourceMemoryRules;
  std::size_t fired = 0;   // faults injected since the process started
};

FaultState& State() {
  static FaultState& state = *new FaultState;
  return state;
}

// Counts one allocation against every rule; true when one of them fires.
bool Fires(std::vector<AllocationRule>& rules) {
  bool fails = false;
  for (AllocationRule& rule : rules) {
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) fails = true;
  }
  if (fails) ++State().fired;
  return fails;
}

}  // namespace

namespace faults {

std::optional<HRESULT> CheckCall(const std::string& method) {
  std::optional<HRESULT> injected;
  for (CallRule& rule : State().callRules) {
    if (rule.method != method) continue;
    ++rule.seen;
    bool fires = rule.nth == 0 || rule.seen == rule.nth;
    if (fires && !injected) injected = rule.result;
  }
  if (injected) ++State().fired;
  return injected;
}

bool AnyCallRule() { return !State().callRules.empty(); }

bool CheckAllocation() { return Fires(State().allocationRules); }

bool CheckResourceMemory() { return Fires(State().resourceMemoryRules); }

}  // namespace faults

void FailCall(const std::string& method, int nth, HRESULT result) {
  State().callRules.push_back(CallRule{method, nth, result, 0});
}

void FailAllocation(int nth) { State().allocationRules.push_back(AllocationRule{nth, 0}); }

void FailResourceMemory(int nth) { State().resourceMemoryRules.push_back(AllocationRule{nth, 0}); }

std::size_t InjectedFaultCount() { return State().fired; }

void ClearFaults() {
  State().callRules.clear();
  State().allocationRules.clear();
  State().resourceMemoryRules.clear();
}

}  // namespace soft
