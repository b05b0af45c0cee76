// The structured-exception guard: faults inside a guarded call come back as exception
// codes, a normal return as 0, nested guards each catch their own, threads are apart.
#include "baseclasses/seh_guard.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// An address in the never-mapped first page, hidden from the optimiser.
volatile uintptr_t invalidAddress = 16;

// Not instrumented by ThreadSanitizer, which would take the faulting store for a shared one.
__attribute__((no_sanitize_thread)) void WriteInvalidAddress(void *) {
  *reinterpret_cast<volatile int *>(invalidAddress) = 1;
}

// A real processor divide error, not one the undefined-behaviour sanitizer stops first.
__attribute__((no_sanitize_undefined)) void DivideByZero(void *context) {
  volatile int zero = *static_cast<int *>(context);
  volatile int result = 10 / zero;
  (void)result;
}

void CountCall(void *context) { ++*static_cast<int *>(context); }

void NestedFault(void *context) {
  DWORD inner = RunUnderExceptionGuard(WriteInvalidAddress, nullptr);
  *static_cast<DWORD *>(context) = inner;
}

void FaultAfterInner(void *context) {
  NestedFault(context);
  WriteInvalidAddress(nullptr);
}

TEST(BaseclassesSehGuardTest, FaultsBecomeExceptionCodes) {
  int zero = 0;
  EXPECT_EQ(RunUnderExceptionGuard(WriteInvalidAddress, nullptr), (DWORD)0xC0000005u);
  EXPECT_EQ(RunUnderExceptionGuard(DivideByZero, &zero), (DWORD)0xC0000094u);
  int calls = 0;
  EXPECT_EQ(RunUnderExceptionGuard(CountCall, &calls), 0u);
  EXPECT_EQ(calls, 1);
  // The guard keeps working after a fault, and floating point is usable again.
  EXPECT_EQ(RunUnderExceptionGuard(WriteInvalidAddress, nullptr), (DWORD)0xC0000005u);
  volatile double x = 1.5;
  EXPECT_EQ(x * 2.0, 3.0);
}

TEST(BaseclassesSehGuardTest, NestedGuardsCatchTheirOwnFaults) {
  DWORD inner = 1;
  EXPECT_EQ(RunUnderExceptionGuard(NestedFault, &inner), 0u);
  EXPECT_EQ(inner, (DWORD)0xC0000005u);
  inner = 1;
  EXPECT_EQ(RunUnderExceptionGuard(FaultAfterInner, &inner), (DWORD)0xC0000005u);
  EXPECT_EQ(inner, (DWORD)0xC0000005u);
}

TEST(BaseclassesSehGuardTest, ThreadsFaultIndependently) {
  std::atomic<int> caught{0};
  std::thread threads[4];
  for (std::thread &t : threads) {
    t = std::thread([&caught] {
      for (int i = 0; i < 50; ++i)
        if (RunUnderExceptionGuard(WriteInvalidAddress, nullptr) == 0xC0000005u) ++caught;
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(caught.load(), 200);
}

#ifndef _WIN32
// Outside a guard a fault goes on to the handler that was there before: the process ends
// (under AddressSanitizer with its report).
TEST(BaseclassesSehGuardDeathTest, FaultOutsideAGuardStillEndsTheProcess) {
  EXPECT_EQ(RunUnderExceptionGuard(WriteInvalidAddress, nullptr), (DWORD)0xC0000005u);
#if defined(__SANITIZE_ADDRESS__)
  const char *report = "AddressSanitizer";
#else
  const char *report = "";
#endif
  EXPECT_DEATH(WriteInvalidAddress(nullptr), report);
}
#endif

}  // namespace
