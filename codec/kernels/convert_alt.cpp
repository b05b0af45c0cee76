#include "codec/kernels/convert_alt.h"

#include <climits>

#include "codec/codec_context.h"
#include "codec/kernels/convert_pixels.h"

namespace {

// 130561 is 1024 * 127.5 + 1, not 131072; only the top is clamped.
inline int32_t AltY(int b, int g, int r) {
  const int32_t y = (32 * b + 491 * g + 501 * r - 130561) >> 3;
  return y < 16256 ? y : 16256;
}
inline int32_t AltD(int b, int g, int r) { return 650 * b - 359 * g - 291 * r; }
inline int32_t AltE(int b, int g, int r) { return 1145 * r - 930 * g - 215 * b; }

// A chroma sum of n pixels (n = 1, 2, 4, shift = 3, 4, 5) to its entry. Just
// inside the clamp bounds the rounding reaches 16447; when the blocks go to
// the SIMD forward DCT, which needs entries below 16384, `top` caps them.
inline int32_t AltChroma(int32_t sum, int shift, int32_t top) {
  const int32_t bound = 131072 << (shift - 3);
  int32_t v;
  if (sum < -bound)
    v = -16384;
  else if (sum > bound)
    v = 16384;
  else
    v = (sum + (1 << (shift + 6)) - 1) >> shift;  // 511, 1023, 2047
  return v < top ? v : top;
}

int32_t ChromaTop(const CodecContext* context) { return context->SIMDLevel != 0 ? 16383 : INT32_MAX; }

template <class Pixel>
void Alt444(const uint8_t* const* rows, int32_t* y, int32_t top) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int x = 0; x < 8; ++x, p += Pixel::kBytes) {
      int b, g, r;
      Pixel::Read(p, b, g, r);
      const int i = 8 * row + x;
      y[i] = AltY(b, g, r);
      y[64 + i] = AltChroma(AltD(b, g, r), 3, top);
      y[128 + i] = AltChroma(AltE(b, g, r), 3, top);
    }
  }
}

template <class Pixel>
void Alt422(const uint8_t* const* rows, int32_t* y, int32_t top) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int j = 0; j < 8; ++j) {
      int32_t d = 0, e = 0;
      int32_t* yb = y + (j >> 2) * 64 + 8 * row + 2 * (j & 3);
      for (int k = 0; k < 2; ++k, p += Pixel::kBytes) {
        int b, g, r;
        Pixel::Read(p, b, g, r);
        yb[k] = AltY(b, g, r);
        d += AltD(b, g, r);
        e += AltE(b, g, r);
      }
      y[128 + 8 * row + j] = AltChroma(d, 4, top);
      y[192 + 8 * row + j] = AltChroma(e, 4, top);
    }
  }
}

template <class Pixel>
void Alt420(const uint8_t* const* rows, int32_t* y, int32_t top) {
  for (int cy = 0; cy < 8; ++cy) {
    int32_t* y0 = y + (cy >> 2) * 128 + 8 * ((2 * cy) & 7);
    for (int j = 0; j < 8; ++j) {
      int32_t d = 0, e = 0;
      int32_t* yb = y0 + (j >> 2) * 64 + 2 * (j & 3);
      for (int dy = 0; dy < 2; ++dy) {
        const uint8_t* p = rows[2 * cy + dy] + 2 * j * Pixel::kBytes;
        for (int k = 0; k < 2; ++k, p += Pixel::kBytes) {
          int b, g, r;
          Pixel::Read(p, b, g, r);
          yb[8 * dy + k] = AltY(b, g, r);
          d += AltD(b, g, r);
          e += AltE(b, g, r);
        }
      }
      y[256 + 8 * cy + j] = AltChroma(d, 5, top);
      y[320 + 8 * cy + j] = AltChroma(e, 5, top);
    }
  }
}

}  // namespace

// The transform is defined on three-byte B, G, R pixels; other pixel codes are
// read as their B, G, R bytes so that a row is never read past its pixels.
void ToBlocks444Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode, [&](auto pixel) {
    Alt444<decltype(pixel)>(rows, static_cast<int32_t*>(blocks), ChromaTop(context));
  });
}

void ToBlocks422Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode, [&](auto pixel) {
    Alt422<decltype(pixel)>(rows, static_cast<int32_t*>(blocks), ChromaTop(context));
  });
}

void ToBlocks420Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode, [&](auto pixel) {
    Alt420<decltype(pixel)>(rows, static_cast<int32_t*>(blocks), ChromaTop(context));
  });
}
