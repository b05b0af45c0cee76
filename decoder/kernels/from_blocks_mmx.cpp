#include "decoder/kernels/from_blocks_mmx.h"

#include <cstring>

#include "codec/kernels/simd_target.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

MJPEG_INLINE_MMX __m64 LoadQuad(const int16_t* p) {
  __m64 v;
  std::memcpy(&v, p, 8);
  return v;
}
MJPEG_INLINE_MMX void Store64(uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// (s + 32768) mod 65536 per lane: the sign bit flipped, read unsigned.
MJPEG_INLINE_MMX __m64 Unsigned(__m64 s) { return _mm_xor_si64(s, _mm_set1_pi16(static_cast<short>(0x8000))); }

// The colour weights in units of 2^-14, for high halves of signed products:
// hi(c, K) = (c * K) >> 16 is the chroma term in 1/64 of a sample step.
constexpr short kBlueCb = 29028;  // 1.7717
constexpr short kGreenCb = 5638;  // 0.3441
constexpr short kGreenCr = 11700; // 0.7141
constexpr short kRedCr = 22890;   // 1.3971

#if defined(__SSE2__)
// Where the build's baseline has SSE2 (x86-64), a block row of eight pixels
// is one register a component; every lane computes what the four-lane form
// computes.
inline __m128i LoadRow(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Eight pixels of one luma block row with the chroma of each pixel, as 24
// bytes B, G, R.
inline void Store8(uint8_t* p, const int16_t* luma, __m128i cb, __m128i cr) {
  const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
  const __m128i y = _mm_add_epi16(_mm_srli_epi16(_mm_xor_si128(LoadRow(luma), sign), 2), _mm_set1_epi16(32));
  const __m128i b = _mm_srai_epi16(_mm_add_epi16(y, _mm_mulhi_epi16(cb, _mm_set1_epi16(kBlueCb))), 6);
  const __m128i g = _mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(y, _mm_mulhi_epi16(cb, _mm_set1_epi16(kGreenCb))),
                                                 _mm_mulhi_epi16(cr, _mm_set1_epi16(kGreenCr))),
                                   6);
  const __m128i r = _mm_srai_epi16(_mm_add_epi16(y, _mm_mulhi_epi16(cr, _mm_set1_epi16(kRedCr))), 6);
  const __m128i zero = _mm_setzero_si128();
  const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
  const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), zero);
  // Pixels as B G R 0, two a quadword, then each pair to six bytes.
  const __m128i keepLow = _mm_set_epi32(0, -1, 0, -1);
  const __m128i lo = _mm_unpacklo_epi16(bg, r0), hi = _mm_unpackhi_epi16(bg, r0);
  const __m128i pairsLow = _mm_or_si128(_mm_and_si128(lo, keepLow), _mm_slli_epi64(_mm_srli_epi64(lo, 32), 24));
  const __m128i pairsHigh = _mm_or_si128(_mm_and_si128(hi, keepLow), _mm_slli_epi64(_mm_srli_epi64(hi, 32), 24));
  const uint64_t c0 = static_cast<uint64_t>(_mm_cvtsi128_si64(pairsLow));
  const uint64_t c1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pairsLow, pairsLow)));
  const uint64_t c2 = static_cast<uint64_t>(_mm_cvtsi128_si64(pairsHigh));
  const uint64_t c3 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pairsHigh, pairsHigh)));
  // Three separate stores: one copy of 24 bytes would be built on the stack
  // and read back wider than it was written, which stalls.
  const uint64_t out0 = c0 | (c1 << 48), out1 = (c1 >> 16) | (c2 << 32), out2 = (c2 >> 32) | (c3 << 16);
  std::memcpy(p, &out0, 8);
  std::memcpy(p + 8, &out1, 8);
  std::memcpy(p + 16, &out2, 8);
}

MJPEG_INLINE_MMX void Kernel444(const int16_t* s, uint8_t* const* rows) {
  for (int y = 0; y < 8; ++y) Store8(rows[y], s + 8 * y, LoadRow(s + 64 + 8 * y), LoadRow(s + 128 + 8 * y));
}

MJPEG_INLINE_MMX void Row16(uint8_t* p, const int16_t* lumaLeft, const int16_t* cbRow, const int16_t* crRow) {
  const __m128i cb = LoadRow(cbRow), cr = LoadRow(crRow);
  Store8(p, lumaLeft, _mm_unpacklo_epi16(cb, cb), _mm_unpacklo_epi16(cr, cr));
  Store8(p + 24, lumaLeft + 64, _mm_unpackhi_epi16(cb, cb), _mm_unpackhi_epi16(cr, cr));
}
#else
struct Words {
  __m64 b, g, r;
};

// B, G, R of four pixels in 16-bit lanes, before the saturating pack.
MJPEG_INLINE_MMX Words ToBgr(__m64 y, __m64 cb, __m64 cr) {
  const __m64 luma = _mm_add_pi16(_mm_srli_pi16(Unsigned(y), 2), _mm_set1_pi16(32));
  Words w;
  w.b = _mm_srai_pi16(_mm_add_pi16(luma, _mm_mulhi_pi16(cb, _mm_set1_pi16(kBlueCb))), 6);
  w.g = _mm_srai_pi16(_mm_sub_pi16(_mm_sub_pi16(luma, _mm_mulhi_pi16(cb, _mm_set1_pi16(kGreenCb))),
                                   _mm_mulhi_pi16(cr, _mm_set1_pi16(kGreenCr))),
                      6);
  w.r = _mm_srai_pi16(_mm_add_pi16(luma, _mm_mulhi_pi16(cr, _mm_set1_pi16(kRedCr))), 6);
  return w;
}

// Two pixels B G R 0 B G R 0 to the six bytes B G R B G R in the low 48 bits.
MJPEG_INLINE_MMX __m64 Compact(__m64 pair) {
  return _mm_or_si64(_mm_and_si64(pair, _mm_set_pi32(0, -1)), _mm_slli_si64(_mm_srli_si64(pair, 32), 24));
}

// Eight pixels, given as the B, G and R words of the left four and the
// right four, packed to bytes with saturation to 0..255 and stored as 24
// bytes B, G, R.
MJPEG_INLINE_MMX void StoreBgr24(uint8_t* p, const Words& left, const Words& right) {
  const __m64 zero = _mm_setzero_si64();
  const __m64 b = _mm_packs_pu16(left.b, right.b), g = _mm_packs_pu16(left.g, right.g),
              r = _mm_packs_pu16(left.r, right.r);
  const __m64 bgLow = _mm_unpacklo_pi8(b, g), bgHigh = _mm_unpackhi_pi8(b, g);
  const __m64 rLow = _mm_unpacklo_pi8(r, zero), rHigh = _mm_unpackhi_pi8(r, zero);
  const __m64 c0 = Compact(_mm_unpacklo_pi16(bgLow, rLow));    // pixels 0, 1
  const __m64 c1 = Compact(_mm_unpackhi_pi16(bgLow, rLow));    // 2, 3
  const __m64 c2 = Compact(_mm_unpacklo_pi16(bgHigh, rHigh));  // 4, 5
  const __m64 c3 = Compact(_mm_unpackhi_pi16(bgHigh, rHigh));  // 6, 7
  Store64(p, _mm_or_si64(c0, _mm_slli_si64(c1, 48)));
  Store64(p + 8, _mm_or_si64(_mm_srli_si64(c1, 16), _mm_slli_si64(c2, 32)));
  Store64(p + 16, _mm_or_si64(_mm_srli_si64(c2, 32), _mm_slli_si64(c3, 16)));
}

// Eight pixels of one luma block row with the chroma quads of their pixels.
MJPEG_INLINE_MMX void Store8(uint8_t* p, const int16_t* luma, __m64 cbLeft, __m64 cbRight, __m64 crLeft,
                             __m64 crRight) {
  StoreBgr24(p, ToBgr(LoadQuad(luma), cbLeft, crLeft), ToBgr(LoadQuad(luma + 4), cbRight, crRight));
}

// 4:4:4: one luma block, chroma at the same positions.
MJPEG_INLINE_MMX void Kernel444(const int16_t* s, uint8_t* const* rows) {
  const int16_t* cb = s + 64;
  const int16_t* cr = s + 128;
  for (int y = 0; y < 8; ++y) {
    const int i = 8 * y;
    Store8(rows[y], s + i, LoadQuad(cb + i), LoadQuad(cb + i + 4), LoadQuad(cr + i), LoadQuad(cr + i + 4));
  }
  _mm_empty();
}

// One output row of a two-block-wide MCU: the left eight pixels from the
// left luma block with chroma columns 0..3, the right eight from the right
// one with chroma columns 4..7, each chroma sample repeated for two pixels.
MJPEG_INLINE_MMX void Row16(uint8_t* p, const int16_t* lumaLeft, const int16_t* cbRow, const int16_t* crRow) {
  const __m64 cb0 = LoadQuad(cbRow), cb1 = LoadQuad(cbRow + 4);
  const __m64 cr0 = LoadQuad(crRow), cr1 = LoadQuad(crRow + 4);
  Store8(p, lumaLeft, _mm_unpacklo_pi16(cb0, cb0), _mm_unpackhi_pi16(cb0, cb0), _mm_unpacklo_pi16(cr0, cr0),
         _mm_unpackhi_pi16(cr0, cr0));
  Store8(p + 24, lumaLeft + 64, _mm_unpacklo_pi16(cb1, cb1), _mm_unpackhi_pi16(cb1, cb1),
         _mm_unpacklo_pi16(cr1, cr1), _mm_unpackhi_pi16(cr1, cr1));
}

#endif

MJPEG_INLINE_MMX void Kernel422(const int16_t* s, uint8_t* const* rows) {
  const int16_t* cb = s + 128;
  const int16_t* cr = s + 192;
  for (int y = 0; y < 8; ++y) Row16(rows[y], s + 8 * y, cb + 8 * y, cr + 8 * y);
  _mm_empty();
}

// 4:2:0: sixteen rows, the top eight from the top luma blocks, each chroma
// row serving two output rows.
MJPEG_INLINE_MMX void Kernel420(const int16_t* s, uint8_t* const* rows) {
  const int16_t* cb = s + 256;
  const int16_t* cr = s + 320;
  for (int y = 0; y < 16; ++y) Row16(rows[y], s + 128 * (y >> 3) + 8 * (y & 7), cb + 8 * (y >> 1), cr + 8 * (y >> 1));
  _mm_empty();
}

}  // namespace

MJPEG_TARGET_MMX void FromBlocksGrayMMX(const CodecContext*, const void* blocks, uint8_t* const* rows) {
  const int16_t* s = static_cast<const int16_t*>(blocks);
  for (int y = 0; y < 8; ++y) {
    const __m64 left = _mm_srli_pi16(Unsigned(LoadQuad(s + 8 * y)), 8);
    const __m64 right = _mm_srli_pi16(Unsigned(LoadQuad(s + 8 * y + 4)), 8);
    Store64(rows[y], _mm_packs_pu16(left, right));
  }
  _mm_empty();
}

MJPEG_TARGET_MMX void FromBlocks444MMX(const CodecContext*, const void* blocks, uint8_t* const* rows) {
  Kernel444(static_cast<const int16_t*>(blocks), rows);
}

MJPEG_TARGET_MMX void FromBlocks422MMX(const CodecContext*, const void* blocks, uint8_t* const* rows) {
  Kernel422(static_cast<const int16_t*>(blocks), rows);
}

MJPEG_TARGET_MMX void FromBlocks420MMX(const CodecContext*, const void* blocks, uint8_t* const* rows) {
  Kernel420(static_cast<const int16_t*>(blocks), rows);
}
