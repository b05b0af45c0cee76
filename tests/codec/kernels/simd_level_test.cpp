// The processor-level probe, its once-per-process cache and the test seam.
// This file is a test program of its own: the first test makes the process's
// first calls, from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "codec/kernels/simd_level.h"

// Concurrent first callers: each either probes or reads the published value,
// and none may see the done flag without the level (it is stored first).
TEST(SIMDLevel, ConcurrentFirstCallersAllSeeTheProbedLevel) {
  const int expected = DetectSIMDLevel();
  std::atomic<int> ready{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < 8) {
      }
      for (int k = 0; k < 100; ++k)
        if (GetSIMDLevel() != expected) wrong.fetch_add(1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(SIMDProbeCount(), 1);
  EXPECT_LE(SIMDProbeCount(), 8);
}

TEST(SIMDLevel, ThisMachineRunsTheSSEKernels) {
  // Every x86 processor that runs these tests (and Wine on it) has SSE.
  EXPECT_EQ(DetectSIMDLevel(), SIMDLevelSSE);
}

TEST(SIMDLevel, TheCacheProbesNoMoreAndTheSeamOverridesIt) {
  const int probes = SIMDProbeCount();
  EXPECT_EQ(GetSIMDLevel(), DetectSIMDLevel());
  EXPECT_EQ(GetSIMDLevel(), DetectSIMDLevel());
  EXPECT_EQ(SIMDProbeCount(), probes);

  for (int level : {0, 1, 2}) {
    ForceSIMDLevel(level);
    EXPECT_EQ(GetSIMDLevel(), level);
  }
  ForceSIMDLevel(-1);
  EXPECT_EQ(GetSIMDLevel(), DetectSIMDLevel());
  EXPECT_EQ(SIMDProbeCount(), probes);
}
