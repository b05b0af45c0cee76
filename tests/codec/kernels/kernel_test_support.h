// Shared fixtures of the kernel tests: contexts set up for one converter
// road, the processor levels this machine runs, a guarded buffer that faults
// on any byte outside it, and the x87 check that catches MMX state left set.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "codec/codec_context.h"
#include "codec/kernels/simd_level.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kernel_test {

struct ContextDeleter {
  void operator()(CodecContext* c) const {
    FreeCodecContext(c);
    FreeRawBlock(c);
  }
};
using ContextPtr = std::unique_ptr<CodecContext, ContextDeleter>;

// A context as the driver leaves it for the converters: the working layout,
// pixel format and code, the MCU size and the processor level, which comes
// through the level seam as the compress entry takes it (GetSIMDLevel).
inline ContextPtr MakeContext(int layout, int pixelFormat, int pixelCode, int simdLevel,
                              uint32_t codecFlags = 0) {
  ContextPtr c(AllocCodecContext());
  SetCodecDefaults(c.get(), layout);
  c->LayoutWork = layout;
  c->PixelFormatWork = pixelFormat;
  c->PixelCode = pixelCode;
  ForceSIMDLevel(simdLevel);
  c->SIMDLevel = GetSIMDLevel();
  ForceSIMDLevel(-1);
  c->CodecFlags = codecFlags;
  const SamplingLayout& l = c->LayoutCopy[layout];
  c->MCUWidth = l.MCUWidth;
  c->MCUHeight = l.MCUHeight;
  for (int i = 0; i < 4; ++i) {
    c->HSampling[i] = l.HFactors[i];
    c->VSampling[i] = l.VFactors[i];
  }
  return c;
}

// The levels this processor can run, 0 first.
inline std::vector<int> Levels() {
  std::vector<int> levels;
  for (int l = 0; l <= DetectSIMDLevel(); ++l) levels.push_back(l);
  return levels;
}

// x87 double arithmetic after a kernel: with MMX state left set (no EMMS) the
// x87 register stack is full and this yields NaN instead of 129.
inline bool X87Intact() {
  volatile double scale = 2.53, quality = 50.0;
  const double factor = 257.0 - (std::floor(scale * quality + 0.5) + 2.0);
  volatile double result = factor;
  return result == 129.0;
}

// Bytes between two inaccessible pages. AtEnd() places n bytes so that they
// end at the upper guard, AtStart() so that they begin at the lower one.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t bytes) {
    page_ = PageSize();
    dataPages_ = (bytes + page_ - 1) / page_;
    total_ = (dataPages_ + 2) * page_;
#ifdef _WIN32
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
    VirtualProtect(base_ + (dataPages_ + 1) * page_, page_, PAGE_NOACCESS, &old);
#else
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + (dataPages_ + 1) * page_, page_, PROT_NONE);
#endif
  }
  ~GuardedBuffer() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, total_);
#endif
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* AtEnd(size_t n) { return base_ + (dataPages_ + 1) * page_ - n; }
  uint8_t* AtStart() { return base_ + page_; }

 private:
  static size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }
  uint8_t* base_ = nullptr;
  size_t page_ = 0, dataPages_ = 0, total_ = 0;
};

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace kernel_test
