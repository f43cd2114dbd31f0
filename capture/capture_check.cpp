#include "capture/capture_check.h"

namespace capture {

CaptureSummary CheckCapture(std::vector<uint8_t> bytes) {
  CaptureSummary summary;
  CaptureReader reader;
  if (!reader.Open(std::move(bytes))) {
    summary.error = reader.error();
    return summary;
  }
  Chunk chunk;
  bool ok = true;
  while (ok && reader.Next(chunk)) {
    ++summary.chunks;
    switch (chunk.type) {
      case kCallChunk: {
        Call call;
        ok = reader.ReadCall(chunk, call);
        summary.calls += ok;
        break;
      }
      case kMemoryChunk: {
        MemoryWrite write;
        ok = reader.ReadMemory(chunk, write);
        break;
      }
      case kSurfaceChunk: {
        SurfaceContents surface;
        ok = reader.ReadSurface(chunk, surface);
        break;
      }
      case kPaletteChunk: {
        PaletteContents palette;
        ok = reader.ReadPalette(chunk, palette);
        break;
      }
      case kWindowSizeChunk: {
        WindowSizeRecord size;
        ok = reader.ReadWindowSize(chunk, size);
        break;
      }
      case kAdaptersChunk: {
        AdapterAnswers adapters;
        ok = reader.ReadAdapters(chunk, adapters);
        break;
      }
      default:
        break;  // a chunk of a later version, skipped
    }
  }
  summary.reachedEnd = reader.reachedEnd();
  summary.cutShort = reader.cutShort();
  summary.error = reader.error();
  return summary;
}

}  // namespace capture
