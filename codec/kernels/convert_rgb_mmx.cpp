#include "codec/kernels/convert_rgb_mmx.h"

#include <cstring>

#include "codec/kernels/simd_target.h"

namespace {

// Fixed-point weights in units of 2^-15.
constexpr short kYB = 3735;   // 0.114
constexpr short kYR = 9797;   // 0.299
constexpr short kYG = 19234;  // 0.587
constexpr short kCb = 18492;  // 0.5 / 0.886
constexpr short kCr = 23372;  // 0.5 / 0.701
constexpr short kCb2 = 9246;  // halves, for 4:2:0
constexpr short kCr2 = 11686;

MJPEG_INLINE_MMX __m64 Load64(const uint8_t* p) {
  __m64 v;
  std::memcpy(&v, p, 8);
  return v;
}
MJPEG_INLINE_MMX void Store(int16_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// Four pixels as (channel - 128) * 256 in 16-bit lanes: flipping the top bit
// of a byte makes it the signed byte channel - 128, and unpacking it into the
// high half of a lane multiplies it by 256.
struct Channels {
  __m64 b, g, r;
};

MJPEG_INLINE_MMX __m64 Signed(__m64 bytes) { return _mm_xor_si64(bytes, _mm_set1_pi8(static_cast<char>(0x80))); }

// p0..p3 hold one pixel each in their low three bytes (B, G, R), already
// made signed. The bytes are gathered channel by channel, then each channel
// byte goes into the high half of a 16-bit lane.
MJPEG_INLINE_MMX Channels Gather(__m64 p0, __m64 p1, __m64 p2, __m64 p3) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 t0 = _mm_unpacklo_pi8(p0, p1);   // B0 B1 G0 G1 R0 R1 . .
  const __m64 t1 = _mm_unpacklo_pi8(p2, p3);   // B2 B3 G2 G3 R2 R3 . .
  const __m64 bg = _mm_unpacklo_pi16(t0, t1);  // B0 B1 B2 B3 G0 G1 G2 G3
  const __m64 r = _mm_unpackhi_pi16(t0, t1);   // R0 R1 R2 R3 . . . .
  Channels c;
  c.b = _mm_unpacklo_pi8(zero, bg);
  c.g = _mm_unpackhi_pi8(zero, bg);
  c.r = _mm_unpacklo_pi8(zero, r);
  return c;
}

// Twelve bytes B0 G0 R0 ... R3, read as the overlapping quads of bytes 0..7
// and 4..11, so that nothing past the fourth pixel is touched.
struct Bgr24 {
  static constexpr int kBytes = 3;
  MJPEG_INLINE_MMX Channels Load(const uint8_t* p) {
    const __m64 q = Signed(Load64(p));      // B0 G0 R0 B1 G1 R1 B2 G2
    const __m64 e = Signed(Load64(p + 4));  // G1 R1 B2 G2 R2 B3 G3 R3
    return Gather(q, _mm_srli_si64(q, 24), _mm_srli_si64(e, 16), _mm_srli_si64(e, 40));
  }
};

struct Bgrx32 {
  static constexpr int kBytes = 4;
  MJPEG_INLINE_MMX Channels Load(const uint8_t* p) {
    const __m64 q0 = Signed(Load64(p));
    const __m64 q1 = Signed(Load64(p + 8));
    return Gather(q0, _mm_srli_si64(q0, 32), q1, _mm_srli_si64(q1, 32));
  }
};

// Y = floor(3735 b / 256) + floor(9797 r / 256) + floor(19234 g / 256), with
// U = 128 b - Y and V = 128 r - Y for the chroma.
struct Luma {
  __m64 y, u, v;
};
MJPEG_INLINE_MMX Luma ToLuma(const Channels& c) {
  Luma l;
  l.y = _mm_add_pi16(
      _mm_add_pi16(_mm_mulhi_pi16(c.b, _mm_set1_pi16(kYB)), _mm_mulhi_pi16(c.r, _mm_set1_pi16(kYR))),
      _mm_mulhi_pi16(c.g, _mm_set1_pi16(kYG)));
  l.u = _mm_sub_pi16(_mm_srai_pi16(c.b, 1), l.y);
  l.v = _mm_sub_pi16(_mm_srai_pi16(c.r, 1), l.y);
  return l;
}

// Saturated sums of neighbouring lanes of a and b: (a0+a1, a2+a3, b0+b1, b2+b3).
MJPEG_INLINE_MMX __m64 PairSums(__m64 a, __m64 b) {
  const __m64 ones = _mm_set1_pi16(1);
  return _mm_packs_pi32(_mm_madd_pi16(a, ones), _mm_madd_pi16(b, ones));
}

template <class Pixel>
MJPEG_INLINE_MMX void Convert444(const uint8_t* const* rows, int16_t* y) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
#pragma GCC unroll 2
    for (int x = 0; x < 8; x += 4, p += 4 * Pixel::kBytes) {
      const Luma l = ToLuma(Pixel::Load(p));
      const __m64 cb = _mm_mulhi_pi16(l.u, _mm_set1_pi16(kCb));
      const __m64 cr = _mm_mulhi_pi16(l.v, _mm_set1_pi16(kCr));
      Store(y + 8 * row + x, l.y);
      Store(y + 64 + 8 * row + x, _mm_add_pi16(cb, cb));
      Store(y + 128 + 8 * row + x, _mm_add_pi16(cr, cr));
    }
  }
  _mm_empty();
}

template <class Pixel>
MJPEG_INLINE_MMX void Convert422(const uint8_t* const* rows, int16_t* y) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
#pragma GCC unroll 2
    for (int x = 0; x < 16; x += 8, p += 8 * Pixel::kBytes) {
      const Luma a = ToLuma(Pixel::Load(p));
      const Luma b = ToLuma(Pixel::Load(p + 4 * Pixel::kBytes));
      int16_t* yb = y + (x >> 3) * 64 + 8 * row;
      Store(yb, a.y);
      Store(yb + 4, b.y);
      const __m64 k = _mm_set1_pi16(kCb), kr = _mm_set1_pi16(kCr);
      Store(y + 128 + 8 * row + (x >> 1), PairSums(_mm_mulhi_pi16(a.u, k), _mm_mulhi_pi16(b.u, k)));
      Store(y + 192 + 8 * row + (x >> 1), PairSums(_mm_mulhi_pi16(a.v, kr), _mm_mulhi_pi16(b.v, kr)));
    }
  }
  _mm_empty();
}

// 4:2:0: per pixel a quarter weight; pair sums of each row saturate, the two
// rows of a chroma row add with 16-bit wrap-around. Neither can happen: a
// quarter term stays within +-4080, so the four terms of a chroma sample sum
// exactly in any order, and the two rows are added before the pair sums.
// One column of four pixels in two rows: their luma stored, the sums of the
// two rows' quarter chroma terms returned.
template <class Pixel>
MJPEG_INLINE_MMX void Column420(const uint8_t* p0, const uint8_t* p1, int16_t* y, __m64& u, __m64& v) {
  const __m64 k = _mm_set1_pi16(kCb2), kr = _mm_set1_pi16(kCr2);
  const Luma l0 = ToLuma(Pixel::Load(p0));
  Store(y, l0.y);
  const Luma l1 = ToLuma(Pixel::Load(p1));
  Store(y + 8, l1.y);
  u = _mm_add_pi16(_mm_mulhi_pi16(l0.u, k), _mm_mulhi_pi16(l1.u, k));
  v = _mm_add_pi16(_mm_mulhi_pi16(l0.v, kr), _mm_mulhi_pi16(l1.v, kr));
}

template <class Pixel>
MJPEG_INLINE_MMX void Convert420(const uint8_t* const* rows, int16_t* y) {
  for (int cy = 0; cy < 8; ++cy) {
    int16_t* y0 = y + (cy >> 2) * 128 + 8 * ((2 * cy) & 7);
#pragma GCC unroll 2
    for (int x = 0; x < 16; x += 8) {
      const uint8_t* p0 = rows[2 * cy] + x * Pixel::kBytes;
      const uint8_t* p1 = rows[2 * cy + 1] + x * Pixel::kBytes;
      int16_t* yb = y0 + (x >> 3) * 64;
      __m64 ua, va, ub, vb;
      Column420<Pixel>(p0, p1, yb, ua, va);
      Column420<Pixel>(p0 + 4 * Pixel::kBytes, p1 + 4 * Pixel::kBytes, yb + 4, ub, vb);
      Store(y + 256 + 8 * cy + (x >> 1), PairSums(ua, ub));
      Store(y + 320 + 8 * cy + (x >> 1), PairSums(va, vb));
    }
  }
  _mm_empty();
}

}  // namespace

// (v - 128) * 128: the byte into the high half of a lane, the sign bit
// flipped, then halved.
MJPEG_TARGET_MMX void ToBlocksGrayMMX(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  int16_t* y = static_cast<int16_t*>(blocks);
  const __m64 zero = _mm_setzero_si64();
  const __m64 sign = _mm_set1_pi16(static_cast<short>(0x8000));
  for (int row = 0; row < 8; row += 2) {  // two rows a step
    const __m64 q0 = Load64(rows[row]);
    const __m64 q1 = Load64(rows[row + 1]);
    Store(y + 8 * row, _mm_srai_pi16(_mm_xor_si64(_mm_unpacklo_pi8(zero, q0), sign), 1));
    Store(y + 8 * row + 4, _mm_srai_pi16(_mm_xor_si64(_mm_unpackhi_pi8(zero, q0), sign), 1));
    Store(y + 8 * row + 8, _mm_srai_pi16(_mm_xor_si64(_mm_unpacklo_pi8(zero, q1), sign), 1));
    Store(y + 8 * row + 12, _mm_srai_pi16(_mm_xor_si64(_mm_unpackhi_pi8(zero, q1), sign), 1));
  }
  _mm_empty();
}

MJPEG_TARGET_MMX void ToBlocks444MMX24(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<Bgr24>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks444MMX32(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<Bgrx32>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks422MMX24(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<Bgr24>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks422MMX32(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<Bgrx32>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks420MMX24(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<Bgr24>(rows, static_cast<int16_t*>(blocks));
}
MJPEG_TARGET_MMX void ToBlocks420MMX32(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<Bgrx32>(rows, static_cast<int16_t*>(blocks));
}
