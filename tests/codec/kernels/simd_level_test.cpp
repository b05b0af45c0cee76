// The processor-level probe, its once-per-process cache and the test seam.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "codec/kernels/simd_level.h"

TEST(SIMDLevel, ThisMachineRunsTheSSEKernels) {
  // Every x86 processor that runs these tests (and Wine on it) has SSE.
  EXPECT_EQ(DetectSIMDLevel(), SIMDLevelSSE);
}

TEST(SIMDLevel, ProbesOncePerProcessAndTheSeamOverridesTheCache) {
  ForceSIMDLevel(-1);
  const int first = GetSIMDLevel();
  const int probes = SIMDProbeCount();
  EXPECT_EQ(first, DetectSIMDLevel());
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(GetSIMDLevel(), first);
  EXPECT_EQ(SIMDProbeCount(), probes);

  for (int level : {0, 1, 2}) {
    ForceSIMDLevel(level);
    EXPECT_EQ(GetSIMDLevel(), level);
  }
  ForceSIMDLevel(-1);
  EXPECT_EQ(GetSIMDLevel(), first);
  EXPECT_EQ(SIMDProbeCount(), probes);
}

TEST(SIMDLevel, ConcurrentCallersAllSeeTheProbedLevel) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k)
        if (GetSIMDLevel() != DetectSIMDLevel()) ++wrong;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
