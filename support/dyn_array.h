// Growable array over one heap block that is always exactly count elements
// long: no spare capacity, so every change of length reallocates. Growth is
// zero-filled before any element constructor runs.
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "support/memory.h"

template <typename T>
class DynArray {
 public:
  constexpr DynArray() = default;
  DynArray(const DynArray&) = delete;
  DynArray& operator=(const DynArray&) = delete;
  ~DynArray() {
    DestroyFrom(0);
    ReleaseStorage();
  }

  // Shrinks by destroying from the last element towards the front, resizes
  // the block, then grows by default-constructing in place. If a constructor
  // throws, count covers exactly the elements already built.
  void SetSize(int32_t n) {
    if (n < 0) n = 0;
    DestroyFrom(n);
    void* block = entries;
    ResizeMem(block, static_cast<uint32_t>(n) * sizeof(T));
    entries = static_cast<T*>(block);
    while (count < n) {
      new (&entries[count]) T();
      ++count;
    }
  }

  void Append(const T& element) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      void* block = entries;
      ResizeMem(block, static_cast<uint32_t>(count + 1) * sizeof(T));
      entries = static_cast<T*>(block);
      ++count;
      entries[count - 1] = element;
    } else {
      SetSize(count + 1);
      entries[count - 1] = element;
    }
  }

  // Frees the block without destroying elements (plain-data arrays).
  void ReleaseStorage() {
    MemFree(entries);
    entries = nullptr;
    count = 0;
  }

  T& operator[](int32_t index) { return entries[index]; }
  const T& operator[](int32_t index) const { return entries[index]; }
  bool Contains(int32_t index) const { return index >= 0 && index < count; }

  T* entries = nullptr;
  int32_t count = 0;

 private:
  void DestroyFrom(int32_t n) {
    while (count > n) {
      --count;
      entries[count].~T();
    }
  }
};
