// What the fuzz target called and what came back: the number of interface
// calls, and the distinct pairs of slot and outcome, which stand for the
// coverage where no coverage instrumentation is at hand. With
// GFX_FUZZ_TRACE set in the environment every call is printed, so that an
// input that fails can be read as the calls it made.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace fuzz {

// Events of the platform the input chooses, counted beside the slots.
enum class PlatformEvent {
  ResizeWindow = 200,
  MinimizeWindow,
  LoseAllSurfaces,
  FailCall,
  FailAllocation,
  FailResourceMemory,
  ClearFaults,
};

// Outcomes of calls that answer no value, threw, or were not made.
inline constexpr int64_t kNoValue = 0;
inline constexpr int64_t kThrew = -1000;

class CallCensus {
 public:
  // One interface call (slot 0 to 172) and its outcome: a bool, whether a
  // pointer was null, or a small number.
  void Note(int slot, int64_t outcome);
  void Note(PlatformEvent event, int64_t detail);

  // The pairs the current input reached; StartInput forgets them.
  void StartInput() { inputOutcomes_.clear(); }
  const std::set<std::pair<int, int64_t>>& inputOutcomes() const { return inputOutcomes_; }

  uint64_t calls() const { return calls_; }
  uint64_t events() const { return events_; }
  std::size_t distinctOutcomes() const { return outcomes_.size(); }
  std::size_t distinctSlots() const;
  // One line per slot: its name and the outcomes it gave.
  void PrintOutcomes(std::FILE* out) const;
  void Reset();

 private:
  uint64_t calls_ = 0;
  uint64_t events_ = 0;
  std::set<std::pair<int, int64_t>> outcomes_;
  std::set<std::pair<int, int64_t>> inputOutcomes_;
};

// The census of the whole run.
CallCensus& Census();

// Outcome of a pointer: 1 when set, 0 when null.
inline int64_t OutcomeOf(const void* pointer) { return pointer != nullptr ? 1 : 0; }
// Numbers beyond a small range share one outcome.
int64_t OutcomeOfNumber(int64_t value);

const char* SlotName(int slot);

}  // namespace fuzz
