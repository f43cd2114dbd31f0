// The render and stage-0 states that reached the 3D device, in order, read
// from the platform's trace.
#pragma once

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "platform/soft/control.h"

namespace test {

struct SentState {
  std::string state;
  DWORD value;
  bool operator==(const SentState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SentState& sent) {
  return out << sent.state << "=" << sent.value;
}

inline std::vector<SentState> SentStates() {
  static const std::regex kSent(
      R"(\.Set(?:RenderState|TextureStageState)\((?:stage=0, )?state=(\w+), value=(0x[0-9A-F]+|\d+)\))");
  std::vector<SentState> sent;
  for (const std::string& line : soft::TraceLines()) {
    std::smatch match;
    if (std::regex_search(line, match, kSent))
      sent.push_back({match[1], static_cast<DWORD>(std::stoul(match[2], nullptr, 0))});
  }
  return sent;
}

}  // namespace test
