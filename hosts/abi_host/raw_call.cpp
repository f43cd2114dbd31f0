#include "raw_call.h"

#include <stddef.h>

static_assert(offsetof(RawCall, function) == 0);
static_assert(offsetof(RawCall, thisPointer) == 4);
static_assert(offsetof(RawCall, arguments) == 8);
static_assert(offsetof(RawCall, argumentCount) == 12);
static_assert(offsetof(RawCall, eax) == 16);
static_assert(offsetof(RawCall, bytesPopped) == 20);

// EDI keeps the stack pointer of the call site across the call: it is
// callee-saved in every convention on this platform, as are EBX, ESI and EBP.
extern "C" __attribute__((naked)) void __cdecl raw_call(RawCall*) {
  asm volatile(
      "pushl %ebp\n\t"
      "movl %esp, %ebp\n\t"
      "pushl %ebx\n\t"
      "pushl %esi\n\t"
      "pushl %edi\n\t"
      "movl 8(%ebp), %ebx\n\t"
      "movl 8(%ebx), %esi\n\t"
      "movl 12(%ebx), %ecx\n\t"
      "1:\n\t"
      "testl %ecx, %ecx\n\t"
      "jz 2f\n\t"
      "decl %ecx\n\t"
      "pushl (%esi,%ecx,4)\n\t"
      "jmp 1b\n\t"
      "2:\n\t"
      "movl %esp, %edi\n\t"
      "movl 4(%ebx), %ecx\n\t"
      "calll *(%ebx)\n\t"
      "movl %eax, 16(%ebx)\n\t"
      "movl %esp, %eax\n\t"
      "subl %edi, %eax\n\t"
      "movl %eax, 20(%ebx)\n\t"
      "leal -12(%ebp), %esp\n\t"
      "popl %edi\n\t"
      "popl %esi\n\t"
      "popl %ebx\n\t"
      "popl %ebp\n\t"
      "retl\n\t");
}
