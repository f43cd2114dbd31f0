// The box filter written the plain way, one block at a time with 64-bit
// sums, to compare the library's filter with.
#pragma once

#include "resources/texture_types.h"

namespace test {

void ReferenceBoxFilter(const TextureDesc& source, const TextureDesc& destination);

}  // namespace test
