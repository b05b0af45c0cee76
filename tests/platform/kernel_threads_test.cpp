// Threads and events: CreateThread runs its procedure at once and its handle
// is signalled when the procedure has returned; an auto-reset event lets one
// waiter through per set, a manual-reset one every waiter until reset; waits
// time out and refuse what cannot be waited on. Runs against the real kernel too.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Shared {
  HANDLE go = nullptr;      // the threads wait for it
  HANDLE passed = nullptr;  // auto-reset, set by each thread that got through
  volatile LONG through = 0;
};

DWORD WINAPI WaitThenCount(LPVOID parameter) {
  auto* shared = static_cast<Shared*>(parameter);
  if (WaitForSingleObject(shared->go, INFINITE) != WAIT_OBJECT_0) return 2;
  InterlockedIncrement(&shared->through);
  SetEvent(shared->passed);
  return 1;
}

TEST(KernelThreads, ThreadHandleIsSignalledWhenItsProcedureReturns) {
  Shared shared;
  shared.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  shared.passed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(shared.go, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, &WaitThenCount, &shared, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(SetEvent(shared.go));
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  // Signalled for good: a second wait passes at once.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_EQ(shared.through, 1);
  EXPECT_TRUE(CloseHandle(thread));
  CloseHandle(shared.go);
  CloseHandle(shared.passed);
}

TEST(KernelThreads, AutoResetEventReleasesOneWaiterPerSet) {
  Shared shared;
  shared.go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  shared.passed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE threads[3];
  for (HANDLE& t : threads) {
    t = CreateThread(nullptr, 0, &WaitThenCount, &shared, 0, nullptr);
    ASSERT_NE(t, nullptr);
  }
  for (LONG n = 1; n <= 3; ++n) {
    ASSERT_TRUE(SetEvent(shared.go));
    ASSERT_EQ(WaitForSingleObject(shared.passed, INFINITE), WAIT_OBJECT_0);
    // The one set is used up: no second thread follows it.
    EXPECT_EQ(WaitForSingleObject(shared.passed, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(InterlockedCompareExchange(&shared.through, 0, 0), n);
  }
  for (HANDLE t : threads) {
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
  }
  CloseHandle(shared.go);
  CloseHandle(shared.passed);
}

TEST(KernelThreads, ManualResetEventStaysSetUntilReset) {
  const struct Case {
    BOOL manual, initial;
    DWORD first, second;
  } cases[] = {
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
      {FALSE, TRUE, WAIT_OBJECT_0, static_cast<DWORD>(WAIT_TIMEOUT)},
      {TRUE, FALSE, static_cast<DWORD>(WAIT_TIMEOUT), static_cast<DWORD>(WAIT_TIMEOUT)},
  };
  for (const Case& c : cases) {
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
  }
}

TEST(KernelThreads, ManualResetEventReleasesEveryWaiter) {
  Shared shared;
  shared.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  shared.passed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE threads[3];
  for (HANDLE& t : threads) t = CreateThread(nullptr, 0, &WaitThenCount, &shared, 0, nullptr);
  ASSERT_TRUE(SetEvent(shared.go));
  for (HANDLE t : threads) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
  }
  EXPECT_EQ(shared.through, 3);
  CloseHandle(shared.go);
  CloseHandle(shared.passed);
}

TEST(KernelThreads, ClosedOrMissingHandlesAreRefused) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  SetLastError(0);
  EXPECT_FALSE(SetEvent(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

}  // namespace
