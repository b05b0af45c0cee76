// Zigzag orders as the forward DCT kernels use them.
#pragma once

#include <array>
#include <cstdint>

// ITU T.81 Figure A.6 read as printed: the zigzag position of the
// coefficient at natural index 8*v + u (v vertical, u horizontal frequency).
constexpr uint8_t kZigzagPosition[64] = {
    0,  1,  5,  6,  14, 15, 27, 28,  //
    2,  4,  7,  13, 16, 26, 29, 42,  //
    3,  8,  12, 17, 25, 30, 41, 43,  //
    9,  11, 18, 24, 31, 40, 44, 53,  //
    10, 19, 23, 32, 39, 45, 52, 54,  //
    20, 22, 33, 38, 46, 51, 55, 60,  //
    21, 34, 37, 47, 50, 56, 59, 61,  //
    35, 36, 48, 49, 57, 58, 62, 63,
};

// For zigzag position i, 8*u + v of its coefficient (v, u): where the SIMD
// kernels, whose result lies transposed in the block, find it.
constexpr std::array<uint8_t, 64> MakeTransposedZigzag() {
  std::array<uint8_t, 64> t{};
  for (int n = 0; n < 64; ++n) t[kZigzagPosition[n]] = static_cast<uint8_t>(8 * (n & 7) + (n >> 3));
  return t;
}
constexpr std::array<uint8_t, 64> kTransposedZigzag = MakeTransposedZigzag();
static_assert(kTransposedZigzag[1] == 8 && kTransposedZigzag[2] == 1 && kTransposedZigzag[7] == 17,
              "transposed zigzag order starts 0, 8, 1, 2, 9, 16, 24, 17");
