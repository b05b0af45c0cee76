// The stopwatch: its text form everywhere; its clock on the layer's fake clock (native build).
#include <gtest/gtest.h>

#include "trace/stopwatch.h"

#ifndef _WIN32
#include <platform_test_seams.h>

#include "trace/trace_flags.h"
#include "trace/trace_test_hooks.h"
#endif

namespace {

TEST(Stopwatch, TextIsMillisecondsBelowASecondAndSecondsFromOne) {
  struct Case {
    DWORD ms;
    const char *text;
  } cases[] = {{0, "000ms"}, {7, "007ms"}, {999, "999ms"}, {1000, "1.000s"}, {1234, "1.234s"}, {0xFFFFFFFF, "4294967.295s"}};
  CStopwatch watch(nullptr, -1, nullptr);
  for (const Case &c : cases) EXPECT_STREQ(watch.FormatMs(c.ms), c.text);
}

#ifndef _WIN32
class StopwatchClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME start = {2026, 12, 6, 26, 8, 0, 0, 0};
    PlatformTestSetFakeClock(&start);
  }
  void TearDown() override {
    PlatformTestSetPerformanceCounterFails(FALSE);
    PlatformTestSetFakeClock(nullptr);
    PlatformTestCaptureDebugOutput(FALSE);
    TraceSetFlagsForTest(kTraceFlagsInitial);
  }
};

TEST_F(StopwatchClockTest, MeasuresOnTheCounterWithAdvanceAndAccumulate) {
  HRESULT hr = E_FAIL;
  CStopwatch watch(nullptr, -1, &hr);
  EXPECT_EQ(hr, S_OK);
  PlatformTestAdvanceClock(1234);
  EXPECT_EQ(watch.ElapsedMs(), 1234);
  EXPECT_STREQ(watch.ElapsedText(), "1.234s");
  watch.Advance(500);
  EXPECT_EQ(watch.ElapsedMs(), 1734);
  EXPECT_EQ(watch.Accumulate(), 0);
  EXPECT_EQ(watch.ElapsedMs(), 3468) << "the offset adds to the running interval";
  ASSERT_EQ(watch.Restart(), S_OK);
  PlatformTestAdvanceClock(10);
  EXPECT_EQ(watch.ElapsedMs(), 10 + 1734) << "a restart keeps the offset";
}

TEST_F(StopwatchClockTest, LongRunsClampInsteadOfOverflowing) {
  CStopwatch watch(nullptr, -1, nullptr);
  // About 30 years at 10 MHz: counts x 1000 would no longer fit 64 bits.
  for (int i = 0; i < 230; ++i) PlatformTestAdvanceClock(0xFFFFFFFF);
  EXPECT_EQ(watch.ElapsedMs(), 0x7FFFFFFF);
}

TEST_F(StopwatchClockTest, FallsBackToTheTickCountWithoutACounter) {
  PlatformTestSetPerformanceCounterFails(TRUE);
  HRESULT hr = S_OK;
  CStopwatch watch(nullptr, -1, &hr);
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED));
  PlatformTestAdvanceClock(999);
  EXPECT_EQ(watch.ElapsedMs(), 999);
  EXPECT_STREQ(watch.ElapsedText(), "999ms");
  watch.Advance(1);
  EXPECT_EQ(watch.ElapsedMs(), 1000);
}

TEST_F(StopwatchClockTest, LabelledStopwatchTracesItsTimeAboveTheThresholdOnly) {
  TraceSetFlagsForTest(TRACE_ENABLED | TRACE_TO_DEBUGGER);
  PlatformTestCaptureDebugOutput(TRUE);
  PlatformTestTakeDebugOutput();
  {
    CStopwatch quick("quick %s", 100, nullptr);
    PlatformTestAdvanceClock(100);
  }
  EXPECT_EQ(PlatformTestTakeDebugOutput(), "");
  {
    CStopwatch slow("slow %s", 100, nullptr);
    PlatformTestAdvanceClock(101);
    TraceIfElapsedAbove(&slow, 200, "not yet %d", 1);
    slow.TraceElapsedAbove(100, "check %s;");
  }
  EXPECT_EQ(PlatformTestTakeDebugOutput(), "check 101ms;slow 101ms");
}
#endif

}  // namespace
