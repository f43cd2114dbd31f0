// The platform calls of the last traced sequence, each with its occurrence,
// so that a fault sweep can fail each call alone with soft::FailCall.
#pragma once

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/soft/control.h"

namespace test {

struct CallSite {
  std::string method;  // "Interface::Method" or a free function
  int nth;             // 1-based occurrence in the sequence
};

inline std::vector<CallSite> CallSites() {
  static const std::regex kCall(R"(^(?:(\w+)#\d+\.)?(\w+)\()");
  std::map<std::string, int> seen;
  std::vector<CallSite> sites;
  for (const std::string& line : soft::TraceLines()) {
    std::smatch match;
    if (!std::regex_search(line, match, kCall)) continue;
    const std::string method = match[1].matched ? match[1].str() + "::" + match[2].str() : match[2].str();
    sites.push_back({method, ++seen[method]});
  }
  return sites;
}

}  // namespace test
