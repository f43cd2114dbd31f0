#include "diagnostics/mode_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "diagnostics/log.h"

namespace {
constexpr int32_t kModesPerLine = 12;
}  // namespace

void LogDisplayModes(const char* subject, const DisplayModeList& modes) {
  if (!LogEnabled(LogLevel::Info)) return;
  for (int32_t first = 0; first < modes.count; first += kModesPerLine) {
    std::string text;
    const int32_t end = std::min(first + kModesPerLine, modes.count);
    for (int32_t index = first; index < end; ++index) {
      const DisplayMode& mode = modes.entries[index];
      char one[40];
      std::snprintf(one, sizeof one, " %ux%ux%u", static_cast<unsigned>(mode.width),
                    static_cast<unsigned>(mode.height), static_cast<unsigned>(mode.bitsPerPixel));
      text += one;
    }
    WriteLogLine(LogLevel::Info, "%s modes %d-%d of %d:%s", subject, static_cast<int>(first),
                 static_cast<int>(end - 1), static_cast<int>(modes.count), text.c_str());
  }
}
