// The store behind DrawRecords of control.h. A draw makes room before it
// draws, so that keeping its record afterwards cannot run out of memory.
#pragma once

#include "platform/soft/control.h"

namespace soft::draw_records {

// Room for one more record; false when memory ran out.
bool MakeRoom() noexcept;
// Keeps the record, or counts it as dropped when the store is full.
void Keep(DrawRecord&& record) noexcept;

}  // namespace soft::draw_records
