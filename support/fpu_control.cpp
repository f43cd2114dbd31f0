/*
 * Reads and loads the calling thread's x87 control word.
 */
#include "support/fpu_control.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "the x87 control word exists only on x86 processors"
#endif

uint16_t ReadX87ControlWord() {
  uint16_t word = 0;
  // fnstcw stores the word without first checking for pending exceptions.
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}

void LoadX87ControlWord(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }
