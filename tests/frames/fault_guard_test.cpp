// The structured-exception guard: processor faults inside the guarded call
// come back as a false result on the same thread, nested guards catch their
// own faults, faults outside any guard still end the process (through the
// handler that was there before, a sanitizer's included), and on i686 the
// x87 registers are usable after a fault in the middle of MMX code.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "baseclasses/seh_guard.h"

namespace {

// An address no process maps: both systems keep the first 64 KiB unmapped.
volatile int *UnmappedAddress() {
  static volatile uintptr_t address = 16;
  return reinterpret_cast<volatile int *>(address);
}

void WriteUnmapped(void *) { *UnmappedAddress() = 1; }
void ReadUnmapped(void *context) { *static_cast<int *>(context) = *UnmappedAddress(); }
void IllegalInstruction(void *) { __builtin_trap(); }

// The division must reach the processor, which faults on it; the sanitizer's
// own check would end the test first.
__attribute__((no_sanitize_undefined)) void DivideByZero(void *context) {
  volatile int divisor = 0;
  *static_cast<int *>(context) = 7 / divisor;
}

struct Fault {
  const char *name;
  void (*body)(void *);
};
const Fault Faults[] = {
    {"write to an unmapped address", WriteUnmapped},
    {"read from an unmapped address", ReadUnmapped},
    {"illegal instruction", IllegalInstruction},
    {"integer division by zero", DivideByZero},
};

TEST(FaultGuard, CatchesEachKindOfProcessorFault) {
  for (const Fault &fault : Faults) {
    int sink = 0;
    // Twice: the guard must be usable again after it caught a fault.
    EXPECT_FALSE(RunUnderFaultGuard(fault.body, &sink)) << fault.name;
    EXPECT_FALSE(RunUnderFaultGuard(fault.body, &sink)) << fault.name;
  }
}

TEST(FaultGuard, ABodyThatReturnsRunsToItsEnd) {
  int value = 0;
  EXPECT_TRUE(RunUnderFaultGuard([](void *context) { *static_cast<int *>(context) = 42; }, &value));
  EXPECT_EQ(42, value);
}

// The inner guard catches the inner fault; the outer body goes on, and its
// own later fault goes to the outer guard.
struct NestedRun {
  bool innerResult = true;
  bool afterInner = false;
};
void NestedBody(void *context) {
  NestedRun *run = static_cast<NestedRun *>(context);
  run->innerResult = RunUnderFaultGuard(WriteUnmapped, nullptr);
  run->afterInner = true;
  WriteUnmapped(nullptr);
}

TEST(FaultGuard, NestedGuardsEachCatchTheirOwnFault) {
  NestedRun run;
  EXPECT_FALSE(RunUnderFaultGuard(NestedBody, &run));
  EXPECT_FALSE(run.innerResult);
  EXPECT_TRUE(run.afterInner);
  // Both guards are gone: a clean body still runs normally.
  int value = 0;
  EXPECT_TRUE(RunUnderFaultGuard([](void *context) { *static_cast<int *>(context) = 1; }, &value));
}

// Each thread's faults return to that thread's guard, while the other
// threads go on faulting and completing under theirs.
TEST(FaultGuard, GuardsOnSeveralThreadsAreIndependent) {
  constexpr int ThreadCount = 4;
  constexpr int Rounds = 200;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < ThreadCount; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int round = 0; round < Rounds; ++round) {
        const bool faults = (round + t) % 2 == 0;
        int value = 0;
        const bool completed =
            faults ? RunUnderFaultGuard(WriteUnmapped, nullptr)
                   : RunUnderFaultGuard([](void *context) { *static_cast<int *>(context) = 5; }, &value);
        if (completed == faults || (!faults && value != 5)) ++wrong;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(0, wrong.load());
}

#if defined(__i386__)
// MMX code marks every x87 register in use until it empties the state; a
// fault before its emms must not leave the host's floating point broken.
void FaultInsideMmxCode(void *) {
  __asm__ __volatile__("pxor %mm0, %mm0");
  WriteUnmapped(nullptr);
}

TEST(FaultGuard, LeavesTheX87RegistersUsableAfterAFaultInMmxCode) {
  EXPECT_FALSE(RunUnderFaultGuard(FaultInsideMmxCode, nullptr));
  volatile double half = 1.5;
  volatile double product = half * 2.0;
  EXPECT_EQ(3.0, product);
}
#endif

#if !defined(_WIN32)
// A fault outside any guard is not swallowed: it reaches the handler found
// before the guard's, which under AddressSanitizer is its report.
TEST(FaultGuardDeathTest, AFaultOutsideAnyGuardStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#if defined(__SANITIZE_ADDRESS__)
  const char *report = "AddressSanitizer: SEGV";
#else
  const char *report = "";
#endif
  EXPECT_DEATH(
      {
        RunUnderFaultGuard(WriteUnmapped, nullptr);  // installs the guard's handlers
        WriteUnmapped(nullptr);
      },
      report);
}
#endif

}  // namespace
