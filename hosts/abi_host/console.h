// One line of output at a time, written straight to the console handle.
#pragma once

#include "engine_types.h"

class Line {
 public:
  Line& text(const char* value);
  Line& number(int32 value);
  Line& unsigned_number(uint32 value);
  Line& hex(uint32 value);
  Line& pointer(const void* value);
  // A float with the given number of decimals, rounded; "nan" for a NaN.
  Line& decimal(float value, uint32 decimals);
  Line& append(const Line& other);
  // Writes the line and a newline to standard output.
  void print() const;

 private:
  static constexpr uint32 kCapacity = 400;
  void put(char c);

  char buffer_[kCapacity];
  uint32 length_ = 0;
};
