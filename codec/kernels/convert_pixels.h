// Readers of one input pixel as channel bytes B, G, R, by PixelCode, for the
// plain converters (templates over the reader keep the per-pixel loop free of
// format branches: the format is chosen once per MCU).
#pragma once

#include <cstdint>

#include "codec/kernels/convert_common.h"

struct GrayPixel {  // PixelCode 1: the gray byte is B, G and R alike
  static constexpr int kBytes = 1;
  static void Read(const uint8_t* p, int& b, int& g, int& r) { b = g = r = p[0]; }
};

struct Rgb555Pixel {  // PixelCode 2: a 5-bit field f counts as the byte 8 * f
  static constexpr int kBytes = 2;
  static void Read(const uint8_t* p, int& b, int& g, int& r) {
    const unsigned w = p[0] | (p[1] << 8);
    b = (w & 31) << 3;
    g = ((w >> 5) & 31) << 3;
    r = ((w >> 10) & 31) << 3;
  }
};

struct Bgr24Pixel {  // PixelCode 3
  static constexpr int kBytes = 3;
  static void Read(const uint8_t* p, int& b, int& g, int& r) {
    b = p[0];
    g = p[1];
    r = p[2];
  }
};

struct Bgrx32Pixel {  // PixelCode 4: the fourth byte is ignored
  static constexpr int kBytes = 4;
  static void Read(const uint8_t* p, int& b, int& g, int& r) {
    b = p[0];
    g = p[1];
    r = p[2];
  }
};

// The three term-table entries of one pixel.
struct PixelTerms {
  const ColorTerms* b;
  const ColorTerms* g;
  const ColorTerms* r;
};

template <class Pixel>
inline PixelTerms ReadTerms(const uint8_t* p) {
  int b, g, r;
  Pixel::Read(p, b, g, r);
  return PixelTerms{&BlueTermTable[b], &GreenTermTable[g], &RedTermTable[r]};
}

inline int32_t TermY(const PixelTerms& t) { return t.b->Y + t.g->Y + t.r->Y; }

// Calls f.template operator()<Pixel>() for the reader of `pixelCode`. Codes
// other than 1, 2 and 4 read three-byte B, G, R pixels.
template <class F>
inline void WithPixelReader(int pixelCode, F&& f) {
  switch (pixelCode) {
    case 1:
      f(GrayPixel{});
      break;
    case 2:
      f(Rgb555Pixel{});
      break;
    case 4:
      f(Bgrx32Pixel{});
      break;
    default:
      f(Bgr24Pixel{});
      break;
  }
}
