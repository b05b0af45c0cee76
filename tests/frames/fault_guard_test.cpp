// What the frame road needs of the structured-exception guard beyond its own
// tests: an illegal instruction is caught like an access violation, and on
// i686 a fault in the middle of MMX code (the codec's kernels) leaves the x87
// registers usable for the host.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "baseclasses/seh_guard.h"

namespace {

volatile uintptr_t UnmappedAddress = 16;  // the never-mapped first page
constexpr DWORD IllegalInstructionCode = 0xC000001D;  // EXCEPTION_ILLEGAL_INSTRUCTION

void IllegalInstruction(void *) { __builtin_trap(); }

TEST(FaultGuard, CatchesAnIllegalInstruction) {
  EXPECT_EQ(IllegalInstructionCode, RunUnderExceptionGuard(IllegalInstruction, nullptr));
  EXPECT_EQ(IllegalInstructionCode, RunUnderExceptionGuard(IllegalInstruction, nullptr));
}

#if defined(__i386__)
// MMX code marks every x87 register in use until it empties the state; a
// fault before its emms must not leave the host's floating point broken.
__attribute__((no_sanitize_thread)) void FaultInsideMmxCode(void *) {
  __asm__ __volatile__("pxor %mm0, %mm0");
  *reinterpret_cast<volatile int *>(UnmappedAddress) = 1;
}

TEST(FaultGuard, LeavesTheX87RegistersUsableAfterAFaultInMmxCode) {
  EXPECT_NE(0u, RunUnderExceptionGuard(FaultInsideMmxCode, nullptr));
  volatile double half = 1.5;
  volatile double product = half * 2.0;
  EXPECT_EQ(3.0, product);
}
#endif

}  // namespace
