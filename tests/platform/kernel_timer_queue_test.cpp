// Timer queues: periodic callbacks on the queue's thread, and deletion that
// waits for a running callback. Runs against the real kernel too.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct Counter {
  volatile LONG calls = 0;
  volatile LONG running = 0;
  volatile LONG afterDelete = 0;
  volatile LONG deleted = 0;
  DWORD sleepMs = 0;
};

void CALLBACK Count(PVOID parameter, BOOLEAN) {
  auto *c = static_cast<Counter *>(parameter);
  InterlockedExchange(&c->running, 1);
  if (InterlockedCompareExchange(&c->deleted, 0, 0)) InterlockedIncrement(&c->afterDelete);
  InterlockedIncrement(&c->calls);
  Sleep(c->sleepMs);
  InterlockedExchange(&c->running, 0);
}

bool WaitFor(volatile LONG *value, LONG atLeast) {
  for (int i = 0; i < 5000; ++i) {
    if (InterlockedCompareExchange(value, 0, 0) >= atLeast) return true;
    Sleep(1);
  }
  return false;
}

TEST(KernelTimerQueue, PeriodicTimerFiresUntilDeleted) {
  HANDLE queue = CreateTimerQueue();
  ASSERT_NE(queue, nullptr);
  Counter counter;
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, Count, &counter, 5, 5, WT_EXECUTEDEFAULT));
  EXPECT_TRUE(WaitFor(&counter.calls, 3));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
  InterlockedExchange(&counter.deleted, 1);
  Sleep(30);
  EXPECT_EQ(counter.afterDelete, 0);
  EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
}

TEST(KernelTimerQueue, DeletionWithInvalidHandleValueWaitsForTheRunningCallback) {
  HANDLE queue = CreateTimerQueue();
  ASSERT_NE(queue, nullptr);
  Counter counter;
  counter.sleepMs = 100;
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, Count, &counter, 0, 1000, WT_EXECUTEDEFAULT));
  ASSERT_TRUE(WaitFor(&counter.running, 1));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(counter.running, 0) << "the callback had finished when the call returned";
  EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
}

}  // namespace
