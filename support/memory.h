// Heap helpers. Every allocation of the library goes through the process
// heap so that one switch in the platform can make any of them fail.
#pragma once

#include <cstdint>

// Zero-filled block of at least one byte; throws CGFXException
// ("MemAllocFun") instead of returning null.
void* MemAlloc(uint32_t size);
// Frees a block from MemAlloc, ResizeMem or AllocRecord; null is ignored.
void MemFree(void* block);
// Resizes block in place of the caller's pointer: size 0 frees it and leaves
// null, a null block is allocated afresh, growth is zero-filled. Throws
// CGFXException ("ResizeMemFun") when the heap refuses; the old block then
// stays valid and owned by the caller.
void ResizeMem(void*& block, uint32_t size);

// Zero-filled block for a record, a table or a string copy; throws
// CGFXException with an empty message when the heap refuses.
void* AllocRecord(uint32_t size);
// Heap copy of a NUL-terminated string (through AllocRecord).
char* CopyString(const char* text);
