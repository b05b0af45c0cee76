#include "codec/kernels/simd_level.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// CPUID leaf 1, EDX feature bits.
constexpr unsigned kFeatureMMX = 1u << 23;
constexpr unsigned kFeatureSSE = 1u << 25;
constexpr unsigned kFeatureSSE2 = 1u << 26;

// The cache is two words read without a lock. The level is stored before the
// done flag is released, so a thread that sees the flag also sees the level;
// concurrent first callers each probe and store the same value.
std::atomic<int> g_level{0};
std::atomic<int> g_done{0};
std::atomic<int> g_forced{-1};
std::atomic<int> g_probes{0};

}  // namespace

int DetectSIMDLevel() {
#if defined(__i386__) || defined(__x86_64__)
  // __get_cpuid checks that the processor has CPUID at all (the ID flag of
  // EFLAGS on i386) before executing it, so the probe itself cannot fault and
  // needs no exception guard.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return SIMDLevelPlain;
  if (edx & (kFeatureSSE | kFeatureSSE2)) return SIMDLevelSSE;
  if (edx & kFeatureMMX) return SIMDLevelMMX;
#endif
  return SIMDLevelPlain;
}

int GetSIMDLevel() {
  const int forced = g_forced.load(std::memory_order_acquire);
  if (forced >= 0) return forced;
  if (g_done.load(std::memory_order_acquire)) return g_level.load(std::memory_order_relaxed);
  g_probes.fetch_add(1, std::memory_order_relaxed);
  const int level = DetectSIMDLevel();
  g_level.store(level, std::memory_order_relaxed);
  g_done.store(1, std::memory_order_release);
  return level;
}

void ForceSIMDLevel(int level) {
  g_forced.store(level < 0 ? -1 : (level > SIMDLevelSSE ? SIMDLevelSSE : level), std::memory_order_release);
}

int SIMDProbeCount() { return g_probes.load(std::memory_order_relaxed); }
