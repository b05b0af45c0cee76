// The 16-bit packed-YUV converters, with MMX: two pixel pairs (eight bytes)
// a step. Masking the even bytes or shifting out the odd ones splits a quad
// into its luma and its chroma words; unpacking sorts the chroma into U and V.
#include <cstring>

#include "codec/kernels/convert_yuv.h"
#include "codec/kernels/simd_target.h"

namespace {

MJPEG_INLINE_MMX __m64 Load64(const uint8_t* p) {
  __m64 v;
  std::memcpy(&v, p, 8);
  return v;
}
MJPEG_INLINE_MMX void Store(int16_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// (v - 128) * 128 of byte values held in 16-bit lanes.
MJPEG_INLINE_MMX __m64 Shift8(__m64 v) { return _mm_sub_pi16(_mm_slli_pi16(v, 7), _mm_set1_pi16(16384)); }

// Luma and chroma words of one quad (two pairs): Y0 Y1 Y2 Y3 and U0 V0 U1 V1.
struct Quad {
  __m64 y, uv;
};
template <bool kUYVY>
MJPEG_INLINE_MMX Quad Split(const uint8_t* p) {
  const __m64 q = Load64(p);
  const __m64 low = _mm_and_si64(q, _mm_set1_pi16(0x00FF));
  const __m64 high = _mm_srli_pi16(q, 8);
  return kUYVY ? Quad{high, low} : Quad{low, high};
}

// U0 V0 U1 V1 and U2 V2 U3 V3 to U0 U1 U2 U3 and V0 V1 V2 V3.
MJPEG_INLINE_MMX void SortChroma(__m64 a, __m64 b, __m64& u, __m64& v) {
  const __m64 t0 = _mm_unpacklo_pi16(a, b);  // U0 U2 V0 V2
  const __m64 t1 = _mm_unpackhi_pi16(a, b);  // U1 U3 V1 V3
  u = _mm_unpacklo_pi16(t0, t1);
  v = _mm_unpackhi_pi16(t0, t1);
}

// 4:4:4: each row is four pairs; both pixels of a pair take its chroma.
template <bool kUYVY>
MJPEG_INLINE_MMX void Convert444(const uint8_t* const* rows, int16_t* y) {
  for (int row = 0; row < 8; ++row) {
    const Quad a = Split<kUYVY>(rows[row]);
    const Quad b = Split<kUYVY>(rows[row] + 8);
    __m64 u, v;
    SortChroma(a.uv, b.uv, u, v);
    u = Shift8(u);
    v = Shift8(v);
    Store(y + 8 * row, Shift8(a.y));
    Store(y + 8 * row + 4, Shift8(b.y));
    Store(y + 64 + 8 * row, _mm_unpacklo_pi16(u, u));
    Store(y + 64 + 8 * row + 4, _mm_unpackhi_pi16(u, u));
    Store(y + 128 + 8 * row, _mm_unpacklo_pi16(v, v));
    Store(y + 128 + 8 * row + 4, _mm_unpackhi_pi16(v, v));
  }
  _mm_empty();
}

// 4:2:2: each row is eight pairs, one chroma sample per pair.
template <bool kUYVY>
MJPEG_INLINE_MMX void Convert422(const uint8_t* const* rows, int16_t* y) {
  for (int row = 0; row < 8; ++row) {
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {  // pairs 0..3, then 4..7
      const uint8_t* p = rows[row] + 16 * half;
      const Quad a = Split<kUYVY>(p);
      const Quad b = Split<kUYVY>(p + 8);
      __m64 u, v;
      SortChroma(a.uv, b.uv, u, v);
      int16_t* yb = y + 64 * half + 8 * row;
      Store(yb, Shift8(a.y));
      Store(yb + 4, Shift8(b.y));
      Store(y + 128 + 8 * row + 4 * half, Shift8(u));
      Store(y + 192 + 8 * row + 4 * half, Shift8(v));
    }
  }
  _mm_empty();
}

// 4:2:0: chroma is the exact mean of two rows, (U0 + U1 - 256) * 64.
template <bool kUYVY>
MJPEG_INLINE_MMX void Convert420(const uint8_t* const* rows, int16_t* y) {
  for (int cy = 0; cy < 8; ++cy) {
    int16_t* y0 = y + (cy >> 2) * 128 + 8 * ((2 * cy) & 7);
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      __m64 u = _mm_setzero_si64(), v = _mm_setzero_si64();
#pragma GCC unroll 2
      for (int dy = 0; dy < 2; ++dy) {
        const uint8_t* p = rows[2 * cy + dy] + 16 * half;
        const Quad a = Split<kUYVY>(p);
        const Quad b = Split<kUYVY>(p + 8);
        __m64 ru, rv;
        SortChroma(a.uv, b.uv, ru, rv);
        u = _mm_add_pi16(u, ru);
        v = _mm_add_pi16(v, rv);
        int16_t* yb = y0 + 64 * half + 8 * dy;
        Store(yb, Shift8(a.y));
        Store(yb + 4, Shift8(b.y));
      }
      const __m64 bias = _mm_set1_pi16(16384);
      Store(y + 256 + 8 * cy + 4 * half, _mm_sub_pi16(_mm_slli_pi16(u, 6), bias));
      Store(y + 320 + 8 * cy + 4 * half, _mm_sub_pi16(_mm_slli_pi16(v, 6), bias));
    }
  }
  _mm_empty();
}

}  // namespace

MJPEG_TARGET_MMX void ToBlocks444YUY2Int16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<false>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks444UYVYInt16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<true>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks422YUY2Int16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<false>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks422UYVYInt16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<true>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks420YUY2Int16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<false>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks420UYVYInt16(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<true>(rows, static_cast<int16_t*>(blocks));
}
