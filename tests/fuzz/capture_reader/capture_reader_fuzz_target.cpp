// The fuzz target of the capture reader: one input is one capture file,
// read chunk by chunk as gfx_replay reads it before replaying. It aborts, so
// that the fuzzer keeps the input, when an error does not name its offset
// inside the file or the reader claims an end it did not reach.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/capture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const capture::CaptureSummary summary = capture::CheckCapture(std::vector<uint8_t>(data, data + size));
  if (summary.error) {
    const std::string message = summary.error->Message();
    if (summary.error->offset > size || message.rfind("at offset ", 0) != 0 || summary.error->expected.empty()) {
      std::fprintf(stderr, "capture reader fuzz: an error without a place in the file: %s\n", message.c_str());
      std::abort();
    }
  }
  if (summary.reachedEnd && (summary.error || summary.cutShort)) {
    std::fprintf(stderr, "capture reader fuzz: an end chunk read beside an error or a cut\n");
    std::abort();
  }
  return 0;
}
