// Inverse DCT at SIMDLevel 2: MMX with the SSE integer additions. Products
// are unsigned high halves of the doubled value biased by 32768, less the
// constant: (((2x + 32768) * 2K) >> 16) - K, which is floor(x * K / 16384)
// for x in -16384..16383. The gather inserts words (pinsrw), the pack picks
// low halves (pshufw) and the clamp is a word minimum and maximum.
#include "decoder/kernels/idct.h"

#define DCT_INLINE MJPEG_INLINE_SSE
#include "decoder/kernels/idct_simd_common.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct PassSSE : WordArithmetic {
  template <int K>
  DCT_INLINE __m64 Mul(__m64 x) {
    const __m64 biased = _mm_add_pi16(_mm_add_pi16(x, x), _mm_set1_pi16(static_cast<short>(0x8000)));
    const __m64 high = _mm_mulhi_pu16(biased, _mm_set1_pi16(static_cast<short>(2 * K)));
    return _mm_sub_pi16(high, _mm_set1_pi16(static_cast<short>(K)));
  }
  DCT_INLINE __m64 Gather(const int16_t* coefficients, int k) {
    __m64 v = _mm_cvtsi32_si64(static_cast<uint16_t>(coefficients[kZigzagPosition[k]]));
    v = _mm_insert_pi16(v, coefficients[kZigzagPosition[k + 1]], 1);
    v = _mm_insert_pi16(v, coefficients[kZigzagPosition[k + 2]], 2);
    return _mm_insert_pi16(v, coefficients[kZigzagPosition[k + 3]], 3);
  }
  // Dequantised values keep their low 16 bits.
  DCT_INLINE __m64 Pack(__m64 d01, __m64 d23) {
    return _mm_unpacklo_pi32(_mm_shuffle_pi16(d01, _MM_SHUFFLE(3, 1, 2, 0)),
                             _mm_shuffle_pi16(d23, _MM_SHUFFLE(3, 1, 2, 0)));
  }
  DCT_INLINE __m64 Scale(__m64 v) {
    const __m64 clamped = _mm_max_pi16(_mm_min_pi16(v, _mm_set1_pi16(4095)), _mm_set1_pi16(-4096));
    return _mm_slli_pi16(clamped, 3);
  }
};

#if defined(__SSE2__)
// Where the build's baseline has SSE2 (x86-64), the same arithmetic runs on
// eight words a register: a whole block row, so each pass runs once on the
// block and every lane computes what the four-word kernel computes.
struct PassSSE2 {
  static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
  static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
  template <int K>
  static __m128i Mul(__m128i x) {
    const __m128i biased = _mm_add_epi16(_mm_add_epi16(x, x), _mm_set1_epi16(static_cast<short>(0x8000)));
    const __m128i high = _mm_mulhi_epu16(biased, _mm_set1_epi16(static_cast<short>(2 * K)));
    return _mm_sub_epi16(high, _mm_set1_epi16(static_cast<short>(K)));
  }
};

// The low words of eight 32-bit values, in order.
inline __m128i PackLow(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// Natural row `row` of the block in natural order dequantised, the low 16
// bits of (c * M + 16384) >> 15 kept. With c * M = 65536 H + L modulo 2^32
// (from 16-bit pieces of M as in DequantizeQuad), those bits are
// 2H + ((L + 16384) >> 15), and the second term is bit 15 of L plus bit 14.
inline __m128i DequantizeRow(const int16_t* natural, const int32_t* factors, int row) {
  const int k = 8 * row;
  const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(natural + k));
  const __m128i m0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + k));
  const __m128i m1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors + k + 4));
  const __m128i low = PackLow(m0, m1);
  const __m128i high = _mm_packs_epi32(_mm_srai_epi32(m0, 16), _mm_srai_epi32(m1, 16));
  const __m128i productLow = _mm_mullo_epi16(c, low);
  __m128i productHigh = _mm_mulhi_epi16(c, low);
  productHigh = _mm_add_epi16(productHigh, _mm_and_si128(c, _mm_srai_epi16(low, 15)));
  productHigh = _mm_add_epi16(productHigh, _mm_mullo_epi16(c, high));
  const __m128i rounding =
      _mm_add_epi16(_mm_srli_epi16(productLow, 15), _mm_srli_epi16(_mm_slli_epi16(productLow, 1), 15));
  return _mm_add_epi16(_mm_slli_epi16(productHigh, 1), rounding);
}

inline void Transpose8(__m128i* r) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

inline void Store8(int16_t* output, int row, __m128i v) {
  const __m128i clamped = _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(4095)), _mm_set1_epi16(-4096));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(output + 8 * row), _mm_slli_epi16(clamped, 3));
}

inline bool IsZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF; }

// Zero coefficients dequantise to zero and the flow graph maps zeros to
// zeros, so the parts of a block without coefficients are set rather than
// computed: most blocks of ordinary pictures have few.
void InverseTransformWide(const int16_t* coefficients, int16_t* output, const int32_t* factors) {
  const __m128i* in = reinterpret_cast<const __m128i*>(coefficients);  // zigzag positions 8k..8k+7
  __m128i beyond = _mm_and_si128(_mm_loadu_si128(in + 1), _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0));
  for (int k = 2; k < 8; ++k) beyond = _mm_or_si128(beyond, _mm_loadu_si128(in + k));
  // Zigzag positions 0..9 lie in the upper left quarter of the block.
  const bool upperLeft = IsZero(beyond);
  const __m128i ac = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(in), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0)),
                                  _mm_and_si128(_mm_loadu_si128(in + 1), _mm_set_epi16(0, 0, 0, 0, 0, 0, -1, -1)));
  __m128i rows[8];
  if (upperLeft && IsZero(ac)) {
    // No AC coefficients: the dequantised DC, scaled, everywhere.
    alignas(16) int16_t natural[8] = {coefficients[0]};
    const __m128i dc = _mm_shufflelo_epi16(DequantizeRow(natural, factors, 0), 0);
    const __m128i flat = _mm_unpacklo_epi64(dc, dc);
    for (int row = 0; row < 8; ++row) Store8(output, row, flat);
    return;
  }
  alignas(16) int16_t natural[64];
  bool lowerHalf = false;
  if (upperLeft) {
#pragma GCC unroll 4
    for (int row = 0; row < 4; ++row) {
      _mm_store_si128(reinterpret_cast<__m128i*>(natural + 8 * row), _mm_setzero_si128());
#pragma GCC unroll 4
      for (int column = 0; column < 4; ++column)
        natural[8 * row + column] = coefficients[kZigzagPosition[8 * row + column]];
    }
  } else {
#pragma GCC unroll 64
    for (int k = 0; k < 64; ++k) natural[k] = coefficients[kZigzagPosition[k]];
    const __m128i* half = reinterpret_cast<const __m128i*>(natural + 32);
    lowerHalf = !IsZero(_mm_or_si128(_mm_or_si128(half[0], half[1]), _mm_or_si128(half[2], half[3])));
  }
#pragma GCC unroll 4
  for (int row = 0; row < 4; ++row) rows[row] = DequantizeRow(natural, factors, row);
  if (lowerHalf) {
#pragma GCC unroll 4
    for (int row = 4; row < 8; ++row) rows[row] = DequantizeRow(natural, factors, row);
  } else {
    rows[4] = rows[5] = rows[6] = rows[7] = _mm_setzero_si128();
  }
  InverseFlow<PassSSE2>(rows, 1);
  Transpose8(rows);
  InverseFlow<PassSSE2>(rows, 1);
  Transpose8(rows);
#pragma GCC unroll 8
  for (int row = 0; row < 8; ++row) Store8(output, row, rows[row]);
}
#endif

}  // namespace

MJPEG_TARGET_SSE void InverseDCTSSE(const int16_t* coefficients, int16_t* output,
                                    const DerivedQuantTableDecoder* table) {
#if defined(__SSE2__)
  InverseTransformWide(coefficients, output, table->Scaled);
#else
  InverseTransform<PassSSE>(coefficients, output, table->Scaled);
  _mm_empty();
#endif
}
