// The portable form of what a non-null pointer answer points at, written by
// the recorder and rebuilt by the replay to compare: u32 length, then the
// bytes.
#pragma once

#include <type_traits>

#include "capture/capture_writer.h"
#include "capture/value_types.h"

namespace capture {

template <typename Answer>
void PutAnswerData(ByteSink& sink, Answer answer) {
  using Pointee = std::remove_cv_t<std::remove_pointer_t<Answer>>;
  if constexpr (std::is_same_v<Pointee, DisplayModeList> || std::is_same_v<Pointee, TextureFormatList>) {
    const uint32_t count = answer->count > 0 ? static_cast<uint32_t>(answer->count) : 0;
    using Entry = std::remove_pointer_t<decltype(answer->entries)>;
    sink.U32(4 + count * static_cast<uint32_t>(sizeof(Entry)));
    sink.U32(count);
    sink.Raw(answer->entries, count * sizeof(Entry));
  } else if constexpr (std::is_same_v<Pointee, float>) {
    // The ambient colour's three channels; the frustum planes answer only
    // that they are there.
    const uint32_t bytes = std::is_const_v<std::remove_pointer_t<Answer>> ? 0 : 3 * sizeof(float);
    sink.U32(bytes);
    sink.Raw(answer, bytes);
  } else if constexpr (std::is_same_v<Pointee, void>) {
    sink.U32(0);
  } else {
    uint8_t bytes[PortableSize<Pointee>()];
    ToPortable(*answer, bytes);
    sink.U32(sizeof bytes);
    sink.Raw(bytes, sizeof bytes);
  }
}

}  // namespace capture
