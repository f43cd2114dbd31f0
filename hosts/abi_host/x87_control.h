// The calling thread's x87 control word, read and loaded directly: the
// library promises to leave single precision, round to nearest and every
// exception masked after BeginFrame.
#pragma once

#include "engine_types.h"

// The "memory" clobber keeps the compiler from moving these across the
// calls into the library.
inline uint16 read_x87_control_word() {
  uint16 word = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}

// Clears the exception flags first: a word that unmasks an exception would
// otherwise trap on the next x87 instruction for a flag raised long before.
inline void load_x87_control_word(uint16 word) { __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(word) : "memory"); }
