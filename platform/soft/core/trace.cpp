#include "platform/soft/core/trace.h"

#include <map>
#include <vector>

#include "platform/soft/control.h"

namespace soft {
namespace {

struct TraceState {
  std::vector<std::string> lines;
  std::map<std::string, int, std::less<>> callCounts;
  std::uint64_t generation = 1;
  std::uint64_t allCalls = 0;
  bool recorded = true;
};

// Never destroyed: a library unloading after the platform's static objects
// are gone may still make calls.
TraceState& State() {
  static TraceState& state = *new TraceState;
  return state;
}

}  // namespace

namespace trace {

bool Recorded() { return State().recorded; }

void CountAnyCall() { ++State().allCalls; }

Slot Reserve() {
  TraceState& state = State();
  state.lines.emplace_back();
  return Slot{state.lines.size() - 1, state.generation};
}

void Write(const Slot& slot, std::string line) {
  TraceState& state = State();
  if (slot.generation == state.generation && slot.index < state.lines.size())
    state.lines[slot.index] = std::move(line);
  else
    state.lines.push_back(std::move(line));
}

void CountCall(std::string_view method) {
  auto& counts = State().callCounts;
  auto it = counts.find(method);
  if (it == counts.end()) it = counts.emplace(std::string(method), 0).first;
  ++it->second;
}

}  // namespace trace

const std::vector<std::string>& TraceLines() { return State().lines; }

void SetTraceRecording(bool recorded) { State().recorded = recorded; }

bool TraceRecording() { return State().recorded; }

std::uint64_t PlatformCallsMade() { return State().allCalls; }

void ClearTrace() {
  TraceState& state = State();
  state.lines.clear();
  state.callCounts.clear();
  // The generation only grows, which is what marks slots reserved before the clear as outdated.
  ++state.generation;
}

std::vector<std::string> TraceLinesContaining(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : State().lines)
    if (line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

int CallCount(const std::string& method) {
  // Searching through a const reference keeps a query from adding a zero entry, as operator[]
  // would.
  const auto& counts = State().callCounts;
  auto it = counts.find(method);
  return it == counts.end() ? 0 : it->second;
}

}  // namespace soft
