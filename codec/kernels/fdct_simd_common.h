// Pieces shared by the MMX and SSE forward DCT kernels: block rows in and out
// of registers, the transpose in 4 x 4 quarters and the quantisation. The
// including file defines FDCT_INLINE with its own target options; every
// function here has internal linkage, so each kernel gets its own copy.
#pragma once

#include <cstring>

#include "codec/kernels/fdct_zigzag.h"
#include "codec/kernels/simd_target.h"

#ifndef FDCT_INLINE
#error "define FDCT_INLINE before including fdct_simd_common.h"
#endif

namespace {

FDCT_INLINE __m64 LoadQuad(const int16_t* p) {
  __m64 v;
  std::memcpy(&v, p, 8);
  return v;
}
FDCT_INLINE void StoreQuad(int16_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// Transposes the 4 x 4 quarter at `src` (rows 8 apart) into `dst`.
FDCT_INLINE void TransposeQuarter(const int16_t* src, int16_t* dst) {
  const __m64 r0 = LoadQuad(src), r1 = LoadQuad(src + 8), r2 = LoadQuad(src + 16), r3 = LoadQuad(src + 24);
  const __m64 t0 = _mm_unpacklo_pi16(r0, r1);  // a0 b0 a1 b1
  const __m64 t1 = _mm_unpackhi_pi16(r0, r1);  // a2 b2 a3 b3
  const __m64 t2 = _mm_unpacklo_pi16(r2, r3);  // c0 d0 c1 d1
  const __m64 t3 = _mm_unpackhi_pi16(r2, r3);  // c2 d2 c3 d3
  StoreQuad(dst, _mm_unpacklo_pi32(t0, t2));
  StoreQuad(dst + 8, _mm_unpackhi_pi32(t0, t2));
  StoreQuad(dst + 16, _mm_unpacklo_pi32(t1, t3));
  StoreQuad(dst + 24, _mm_unpackhi_pi32(t1, t3));
}

// The whole block, quarter by quarter; the two off-diagonal quarters swap.
FDCT_INLINE void TransposeBlock(int16_t* block) {
  alignas(8) int16_t upperRight[32];
  for (int r = 0; r < 4; ++r) std::memcpy(upperRight + 8 * r, block + 8 * r + 4, 8);
  TransposeQuarter(block, block);
  TransposeQuarter(block + 36, block + 36);
  TransposeQuarter(block + 32, block + 4);
  TransposeQuarter(upperRight, block + 32);
}

// q = (X * m + round) >> shift from the low and high halves of each 32-bit
// product, packed back to 16 bits (saturating).
template <int kShift>
FDCT_INLINE __m64 QuantizeQuad(__m64 x, __m64 m) {
  const __m64 round = _mm_set1_pi32(1 << (kShift - 1));
  const __m64 lo = _mm_mullo_pi16(x, m);
  const __m64 hi = _mm_mulhi_pi16(x, m);
  const __m64 p0 = _mm_srai_pi32(_mm_add_pi32(_mm_unpacklo_pi16(lo, hi), round), kShift);
  const __m64 p1 = _mm_srai_pi32(_mm_add_pi32(_mm_unpackhi_pi16(lo, hi), round), kShift);
  return _mm_packs_pi32(p0, p1);
}

// Reads the transposed result in zigzag order (Gather builds the four values
// of positions i..i+3), quantises it with the zigzag-ordered multipliers and
// writes the output in zigzag order. No zero threshold.
template <int kShift, class Gather>
FDCT_INLINE void QuantizeZigzag(const int16_t* block, int16_t* output, const int16_t* multipliers) {
#pragma GCC unroll 16
  for (int i = 0; i < 64; i += 4) {
    StoreQuad(output + i, QuantizeQuad<kShift>(Gather::Load(block, i), LoadQuad(multipliers + i)));
  }
}

}  // namespace
