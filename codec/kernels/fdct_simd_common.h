// Pieces shared by the MMX and SSE forward DCT kernels: block rows in and out
// of registers, the first and last stages of the network, the transpose in
// 4 x 4 quarters and the quantisation. The including file defines
// FDCT_INLINE with its own target options; every function here has internal
// linkage, so each kernel gets its own copy.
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

FDCT_INLINE __m64 Sra(__m64 v, int n) { return _mm_srai_pi16(v, n); }

// The first stage of both kernels' network over eight rows: the halved sums
// a and differences d of mirrored rows, then the halved sums b and
// differences c of the mirrored sums.
struct EvenOdd {
  __m64 b0, b1, c0, c1;
  __m64 d[4];
};
FDCT_INLINE EvenOdd SplitEvenOdd(const __m64* x) {
  __m64 a[4];
  EvenOdd e;
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    a[k] = Sra(_mm_add_pi16(x[k], x[7 - k]), 1);
    e.d[k] = Sra(_mm_sub_pi16(x[k], x[7 - k]), 1);
  }
  e.b0 = Sra(_mm_add_pi16(a[0], a[3]), 1);
  e.b1 = Sra(_mm_add_pi16(a[1], a[2]), 1);
  e.c0 = Sra(_mm_sub_pi16(a[0], a[3]), 1);
  e.c1 = Sra(_mm_sub_pi16(a[1], a[2]), 1);
  return e;
}

// The last stage: each output pair is the sum and the difference of a term
// and its product, into rows 0/4, 2/6, 3/5 and 1/7 of x; kHalveFirst halves
// rows 0 and 4. Callers name the terms before the call: terms formed in
// the argument list change the statement order and with it the schedule.
template <bool kHalveFirst>
FDCT_INLINE void JoinOutputs(__m64* x, __m64 b0, __m64 b1, __m64 t, __m64 m1, __m64 q, __m64 m5, __m64 s,
                             __m64 m7) {
  x[0] = kHalveFirst ? Sra(_mm_add_pi16(b0, b1), 1) : _mm_add_pi16(b0, b1);
  x[4] = kHalveFirst ? Sra(_mm_sub_pi16(b0, b1), 1) : _mm_sub_pi16(b0, b1);
  x[2] = _mm_add_pi16(t, m1);
  x[6] = _mm_sub_pi16(t, m1);
  x[3] = _mm_add_pi16(q, m5);
  x[5] = _mm_sub_pi16(q, m5);
  x[1] = _mm_add_pi16(s, m7);
  x[7] = _mm_sub_pi16(s, m7);
}

// Transposes the 4 x 4 quarter r0..r3 in registers.
FDCT_INLINE void TransposeQuarter(__m64& r0, __m64& r1, __m64& r2, __m64& r3) {
  const __m64 t0 = _mm_unpacklo_pi16(r0, r1);  // a0 b0 a1 b1
  const __m64 t1 = _mm_unpackhi_pi16(r0, r1);  // a2 b2 a3 b3
  const __m64 t2 = _mm_unpacklo_pi16(r2, r3);  // c0 d0 c1 d1
  const __m64 t3 = _mm_unpackhi_pi16(r2, r3);  // c2 d2 c3 d3
  r0 = _mm_unpacklo_pi32(t0, t2);
  r1 = _mm_unpackhi_pi32(t0, t2);
  r2 = _mm_unpacklo_pi32(t1, t3);
  r3 = _mm_unpackhi_pi32(t1, t3);
}

// Both passes of the kernel's network (Pass::Run<first>(x) on eight rows of
// four lanes) over the block held in registers: the first pass over the
// columns, the transpose in four 4 x 4 quarters (the off-diagonal quarters
// swap), the second pass over the rows. The result is stored back into the
// block in transposed arrangement: position 8*u + v holds coefficient (v, u).
template <class Pass>
FDCT_INLINE void TransformBlock(int16_t* block) {
  __m64 left[8], right[8];  // columns 0..3 and 4..7 of each row
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    left[k] = LoadQuad(block + 8 * k);
    right[k] = LoadQuad(block + 8 * k + 4);
  }
  Pass::template Run<true>(left);
  Pass::template Run<true>(right);
  TransposeQuarter(left[0], left[1], left[2], left[3]);
  TransposeQuarter(right[4], right[5], right[6], right[7]);
  TransposeQuarter(left[4], left[5], left[6], left[7]);
  TransposeQuarter(right[0], right[1], right[2], right[3]);
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    const __m64 swap = right[k];
    right[k] = left[k + 4];
    left[k + 4] = swap;
  }
  Pass::template Run<false>(left);
  Pass::template Run<false>(right);
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    StoreQuad(block + 8 * k, left[k]);
    StoreQuad(block + 8 * k + 4, right[k]);
  }
}

// q = (X * m + round) >> shift from the low and high halves of each 32-bit
// product. With X * m = 65536 H + L (H the signed high half, L the unsigned
// low half), the 8-bit rule is 2 H + (((L >> 14) + 1) >> 1) exactly, all in
// 16 bits; the 12-bit rule goes through 32-bit sums and packs with saturation.
// Carry (the rounding of the low half) is (((L >> 14) + 1) >> 1); Pass may
// supply a shorter form of it (the SSE average does the add and the shift).
template <int kShift, class Pass>
FDCT_INLINE __m64 QuantizeQuad(__m64 x, __m64 m) {
  if (kShift == 15) {
    const __m64 hi = _mm_mulhi_pi16(x, m);
    const __m64 lo = _mm_srli_pi16(_mm_mullo_pi16(x, m), 14);
    return _mm_add_pi16(_mm_add_pi16(hi, hi), Pass::Carry(lo));
  }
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
    StoreQuad(output + i, QuantizeQuad<kShift, Gather>(Gather::Load(block, i), LoadQuad(multipliers + i)));
  }
}

}  // namespace
