/*
 * Turns pixels into 32-bit blocks by table lookup: each channel byte selects its shares of Y, Cb
 * and Cr, and a sample is the sum of the shares of B, G and R. The public functions choose the
 * pixel reader once per MCU, then one template fills the blocks of the layout in a single pass,
 * luma first and chroma behind it. ToBlocksRGB and gray bytes bypass the tables and are only
 * level-shifted. Nothing here checks for image edges, so the rows must hold a full MCU.
 */
#include "codec/kernels/convert_rgb.h"

#include "codec/codec_context.h"
#include "codec/kernels/convert_pixels.h"

namespace {

template <class Pixel>
void Gray(const uint8_t* const* rows, int32_t* y) {
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int x = 0; x < 8; ++x, p += Pixel::kBytes) y[8 * row + x] = TermY(ReadTerms<Pixel>(p));
  }
}

template <class Pixel>
void Convert444(const uint8_t* const* rows, int32_t* y) {
  int32_t* cb = y + 64;
  int32_t* cr = y + 128;
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int x = 0; x < 8; ++x, p += Pixel::kBytes) {
      const PixelTerms t = ReadTerms<Pixel>(p);
      const int i = 8 * row + x;
      y[i] = TermY(t);
      cb[i] = t.b->Cb + t.g->Cb + t.r->Cb;
      cr[i] = t.b->Cr + t.g->Cr + t.r->Cr;
    }
  }
}

// 4:2:2: the chroma sample of a pixel pair sums every term halved, so the
// subsampling happens while converting, without a second pass.
template <class Pixel>
void Convert422(const uint8_t* const* rows, int32_t* y) {
  // Two luma blocks lie side by side in front, so Cb starts at entry 128 and Cr at 192.
  int32_t* cb = y + 128;
  int32_t* cr = y + 192;
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int j = 0; j < 8; ++j, p += 2 * Pixel::kBytes) {
      const PixelTerms t0 = ReadTerms<Pixel>(p);
      const PixelTerms t1 = ReadTerms<Pixel>(p + Pixel::kBytes);
      // Pairs 0 to 3 go to the left luma block, 4 to 7 to the right one. Row 2, j = 5 (pixels 10
      // and 11) gives 64 + 16 + 2 = 82.
      int32_t* yb = y + (j >> 2) * 64 + 8 * row + 2 * (j & 3);
      yb[0] = TermY(t0);
      yb[1] = TermY(t1);
      // Each term is halved before the sum, and the shift rounds down (-3 becomes -2), so six odd
      // terms leave the result 3 units below the exact half.
      cb[8 * row + j] = (t0.b->Cb >> 1) + (t0.g->Cb >> 1) + (t0.r->Cb >> 1) + (t1.b->Cb >> 1) +
                        (t1.g->Cb >> 1) + (t1.r->Cb >> 1);
      cr[8 * row + j] = (t0.b->Cr >> 1) + (t0.g->Cr >> 1) + (t0.r->Cr >> 1) + (t1.b->Cr >> 1) +
                        (t1.g->Cr >> 1) + (t1.r->Cr >> 1);
    }
  }
}

// Shifting each term rounds it down by up to 3/4, so the twelve terms of a 2 x 2 group can end up
// to 9 units below their exact mean.
inline int32_t QuarterCb(const PixelTerms& t) { return (t.b->Cb >> 2) + (t.g->Cb >> 2) + (t.r->Cb >> 2); }
inline int32_t QuarterCr(const PixelTerms& t) { return (t.b->Cr >> 2) + (t.g->Cr >> 2) + (t.r->Cr >> 2); }

// 4:2:0: each chroma sample sums the quartered terms of its 2 x 2 pixels.
template <class Pixel>
void Convert420(const uint8_t* const* rows, int32_t* y) {
  int32_t* cb = y + 256;
  int32_t* cr = y + 320;
  for (int cy = 0; cy < 8; ++cy) {
    const uint8_t* p0 = rows[2 * cy];
    const uint8_t* p1 = rows[2 * cy + 1];
    // Luma rows 2cy and 2cy+1 lie in the top or bottom block pair.
    int32_t* y0 = y + (cy >> 2) * 128 + 8 * ((2 * cy) & 7);
    for (int j = 0; j < 8; ++j, p0 += 2 * Pixel::kBytes, p1 += 2 * Pixel::kBytes) {
      const PixelTerms a = ReadTerms<Pixel>(p0);
      const PixelTerms b = ReadTerms<Pixel>(p0 + Pixel::kBytes);
      const PixelTerms c = ReadTerms<Pixel>(p1);
      const PixelTerms d = ReadTerms<Pixel>(p1 + Pixel::kBytes);
      int32_t* yb = y0 + (j >> 2) * 64 + 2 * (j & 3);
      yb[0] = TermY(a);
      yb[1] = TermY(b);
      yb[8] = TermY(c);
      yb[9] = TermY(d);
      cb[8 * cy + j] = QuarterCb(a) + QuarterCb(b) + QuarterCb(c) + QuarterCb(d);
      cr[8 * cy + j] = QuarterCr(a) + QuarterCr(b) + QuarterCr(c) + QuarterCr(d);
    }
  }
}

}  // namespace

void ToBlocksGray(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  int32_t* y = static_cast<int32_t*>(blocks);
  // The direct shift is also exact, while the tables truncate three times: byte 129 gives 128
  // here, but 14 + 75 + 38 = 127 through the terms.
  if (context->PixelCode == 1) {  // gray bytes need no colour terms
    for (int row = 0; row < 8; ++row)
      for (int x = 0; x < 8; ++x) y[8 * row + x] = LevelShift8(rows[row][x]);
    return;
  }
  WithPixelReader(context->PixelCode, [&](auto pixel) { Gray<decltype(pixel)>(rows, y); });
}

void ToBlocks444(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode,
                  [&](auto pixel) { Convert444<decltype(pixel)>(rows, static_cast<int32_t*>(blocks)); });
}

void ToBlocks422(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode,
                  [&](auto pixel) { Convert422<decltype(pixel)>(rows, static_cast<int32_t*>(blocks)); });
}

void ToBlocks420(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode,
                  [&](auto pixel) { Convert420<decltype(pixel)>(rows, static_cast<int32_t*>(blocks)); });
}

void ToBlocksRGB(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  int32_t* r = static_cast<int32_t*>(blocks);
  WithPixelReader(context->PixelCode, [&](auto pixel) {
    using Pixel = decltype(pixel);
    for (int row = 0; row < 8; ++row) {
      const uint8_t* p = rows[row];
      for (int x = 0; x < 8; ++x, p += Pixel::kBytes) {
        int b, g, rr;
        Pixel::Read(p, b, g, rr);
        // The reader delivers B, G, R, but the red block comes first and the blue one last.
        r[8 * row + x] = LevelShift8(rr);
        r[64 + 8 * row + x] = LevelShift8(g);
        r[128 + 8 * row + x] = LevelShift8(b);
      }
    }
  });
}
