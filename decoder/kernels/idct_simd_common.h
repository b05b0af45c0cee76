// What the MMX and SSE inverse DCT kernels share: the dequantisation of four
// coefficients a step with 32-bit products, the flow graph in 16-bit lanes
// over the block held in registers, and the final scaling. Pass supplies
// what differs: the gather of four coefficients from the zigzag block, the
// pack of four 32-bit values into words, the product by a constant and the
// clamp of the outputs. The including file defines DCT_INLINE with its own
// target options; every function here has internal linkage.
#pragma once

#include "codec/kernels/dct_simd_common.h"
#include "codec/kernels/fdct_zigzag.h"
#include "codec/kernels/quant_tables.h"
#include "decoder/kernels/idct_flow.h"

namespace {

// Sums and differences of words wrap, as the 16-bit flow graph wants.
struct WordArithmetic {
  DCT_INLINE __m64 Add(__m64 a, __m64 b) { return _mm_add_pi16(a, b); }
  DCT_INLINE __m64 Sub(__m64 a, __m64 b) { return _mm_sub_pi16(a, b); }
};

// (c * M + 16384) >> 15 for natural indices k..k+3, the product taken
// modulo 2^32 from 16-bit pieces: with M = 65536 Mh + Ml (Ml unsigned),
// c * M = c * Ml + 65536 (c * Mh), and c * Ml is the signed product of c and
// Ml read signed, plus 65536 c when Ml's top bit is set.
template <class Pass>
DCT_INLINE __m64 DequantizeQuad(const int16_t* coefficients, const int32_t* factors, int k) {
  const __m64 c = Pass::Gather(coefficients, k);
  __m64 m01, m23;
  std::memcpy(&m01, factors + k, 8);
  std::memcpy(&m23, factors + k + 2, 8);
  const __m64 low = _mm_packs_pi32(_mm_srai_pi32(_mm_slli_pi32(m01, 16), 16),
                                   _mm_srai_pi32(_mm_slli_pi32(m23, 16), 16));
  const __m64 high = _mm_packs_pi32(_mm_srai_pi32(m01, 16), _mm_srai_pi32(m23, 16));
  const __m64 productLow = _mm_mullo_pi16(c, low);
  __m64 productHigh = _mm_mulhi_pi16(c, low);
  productHigh = _mm_add_pi16(productHigh, _mm_and_si64(c, _mm_srai_pi16(low, 15)));
  productHigh = _mm_add_pi16(productHigh, _mm_mullo_pi16(c, high));
  const __m64 round = _mm_set1_pi32(16384);
  const __m64 d01 = _mm_srai_pi32(_mm_add_pi32(_mm_unpacklo_pi16(productLow, productHigh), round), 15);
  const __m64 d23 = _mm_srai_pi32(_mm_add_pi32(_mm_unpackhi_pi16(productLow, productHigh), round), 15);
  return Pass::Pack(d01, d23);
}

DCT_INLINE bool IsZero(__m64 v) { return _mm_cvtsi64_si32(_mm_or_si64(v, _mm_srli_si64(v, 32))) == 0; }

// Where a block has coefficients: none but the DC (most chroma blocks of
// ordinary pictures), or none past zigzag position 9, all of which lie in
// the upper left quarter of the block (many more).
struct Sparsity {
  bool onlyDC, upperLeft;
};
DCT_INLINE Sparsity FindSparsity(const int16_t* coefficients) {
  __m64 beyond = _mm_and_si64(LoadQuad(coefficients + 8), _mm_set_pi16(-1, -1, 0, 0));
#pragma GCC unroll 13
  for (int k = 12; k < 64; k += 4) beyond = _mm_or_si64(beyond, LoadQuad(coefficients + k));
  const __m64 first = _mm_or_si64(_mm_and_si64(LoadQuad(coefficients), _mm_set_pi16(-1, -1, -1, 0)),
                                  _mm_or_si64(LoadQuad(coefficients + 4),
                                              _mm_and_si64(LoadQuad(coefficients + 8), _mm_set_pi16(0, 0, -1, -1))));
  const bool upperLeft = IsZero(beyond);
  return Sparsity{upperLeft && IsZero(first), upperLeft};
}

// The whole kernel: rows dequantised into registers (left: columns 0..3,
// right: 4..7), the column pass on four columns a register, the transpose,
// the row pass, the transpose back, the final scaling, natural order out.
// Zero coefficients dequantise to zero and both passes map zeros to zeros
// in either kernel's arithmetic, so the parts of a sparse block without
// coefficients are set rather than computed: a block without AC
// coefficients gives its dequantised DC, scaled, everywhere.
template <class Pass>
DCT_INLINE void InverseTransform(const int16_t* coefficients, int16_t* output, const int32_t* factors) {
  const Sparsity sparsity = FindSparsity(coefficients);
  if (sparsity.onlyDC) {
    const __m64 dc = DequantizeQuad<Pass>(coefficients, factors, 0);  // d0, 0, 0, 0
    const __m64 pair = _mm_unpacklo_pi16(dc, dc);
    const __m64 flat = Pass::Scale(_mm_unpacklo_pi32(pair, pair));
#pragma GCC unroll 16
    for (int k = 0; k < 64; k += 4) StoreQuad(output + k, flat);
    return;
  }
  __m64 left[8], right[8];
  if (sparsity.upperLeft) {
#pragma GCC unroll 4
    for (int row = 0; row < 4; ++row) {
      left[row] = DequantizeQuad<Pass>(coefficients, factors, 8 * row);
      right[row] = left[row + 4] = right[row + 4] = _mm_setzero_si64();
    }
    InverseFlow<Pass>(left, 1);
  } else {
#pragma GCC unroll 8
    for (int row = 0; row < 8; ++row) {
      left[row] = DequantizeQuad<Pass>(coefficients, factors, 8 * row);
      right[row] = DequantizeQuad<Pass>(coefficients, factors, 8 * row + 4);
    }
    InverseFlow<Pass>(left, 1);
    InverseFlow<Pass>(right, 1);
  }
  TransposeBlock(left, right);
  InverseFlow<Pass>(left, 1);
  InverseFlow<Pass>(right, 1);
  TransposeBlock(left, right);
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) {
    StoreQuad(output + 8 * row, Pass::Scale(left[row]));
    StoreQuad(output + 8 * row + 4, Pass::Scale(right[row]));
  }
}

}  // namespace
