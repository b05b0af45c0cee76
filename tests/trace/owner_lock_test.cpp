// The owner-tracking lock and the critical-section wrapper with its guard.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "baseclasses/critsec.h"
#include "trace/lock_guard.h"
#include "trace/owner_crit_sec.h"

namespace {

TEST(OwnerCritSec, CountsRecursionAndClearsTheOwnerAtTheLastUnlock) {
  COwnerCritSec lock;
  EXPECT_EQ(lock.Owner(), 0u);
  lock.Lock();
  lock.Lock();
  lock.Unlock();
  EXPECT_EQ(lock.Owner(), GetCurrentThreadId());
  EXPECT_EQ(lock.Count(), 1);
  lock.Unlock();
  EXPECT_EQ(lock.Owner(), 0u);
  EXPECT_EQ(lock.Count(), 0);
}

TEST(OwnerCritSec, TryLockSucceedsForTheOwnerAndFailsAtOnceForOthers) {
  COwnerCritSec lock;
  lock.Lock();
  EXPECT_TRUE(lock.TryLock());
  EXPECT_EQ(lock.Count(), 2);
  BOOL other = TRUE;
  std::thread([&] { other = lock.TryLock(); }).join();
  EXPECT_FALSE(other);
  lock.Unlock();
  lock.Unlock();
  std::thread([&] {
    other = lock.TryLock();
    if (other) lock.Unlock();
  }).join();
  EXPECT_TRUE(other) << "free again";
}

TEST(CritSec, GuardHoldsTheSectionForItsScopeAndTheOwnerMayReenter) {
  CCritSec section;
  std::atomic<int> inside{0};
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 10000; ++i) {
      CLockGuard outer(&section);
      CLockGuard inner(&section);  // recursive
      if (inside.fetch_add(1) != 0) ADD_FAILURE() << "two threads inside";
      ++counter;
      inside.fetch_sub(1);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 20000);
}

}  // namespace
