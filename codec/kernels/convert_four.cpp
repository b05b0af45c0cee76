/*
 * Builds the blocks from the output side: Convert walks the entries of each component's blocks in
 * order, finds the pixels an entry covers and averages what Entry computes for them.
 * WithPixelReader fixes the pixel format once per MCU. No colour terms are kept between
 * components, so the pixels are read again for the next one.
 */
#include "codec/kernels/convert_four.h"

#include "codec/codec_context.h"
#include "codec/kernels/convert_pixels.h"

namespace {

constexpr int kComponents = 4;

template <class Pixel>
int32_t Entry(const uint8_t* p, int component) {
  if (component == 3) return LevelShift8(Pixel::kBytes == 4 ? p[3] : 255);
  const PixelTerms t = ReadTerms<Pixel>(p);
  if (component == 0) return TermY(t);
  if (component == 1) return t.b->Cb + t.g->Cb + t.r->Cb;
  return t.b->Cr + t.g->Cr + t.r->Cr;
}

// Floor of the mean, which keeps the entries of a uniform area exact.
int32_t Mean(int32_t sum, int count) {
  // Division truncates toward zero, so a negative sum with a remainder needs one less: -5 over 4
  // gives -1, then -2.
  const int32_t q = sum / count;
  return (sum % count != 0 && sum < 0) ? q - 1 : q;
}

template <class Pixel>
void Convert(const CodecContext* context, const uint8_t* const* rows, int32_t* out) {
  int hmax = 1, vmax = 1;
  for (int c = 0; c < kComponents; ++c) {
    if (context->HSampling[c] > hmax) hmax = context->HSampling[c];
    if (context->VSampling[c] > vmax) vmax = context->VSampling[c];
  }
  for (int c = 0; c < kComponents; ++c) {
    const int h = context->HSampling[c], v = context->VSampling[c];
    // A component with a zero factor has no blocks, and out stays in place for the next component.
    if (h <= 0 || v <= 0) continue;
    const int fx = hmax / h, fy = vmax / v;  // pixels per sample in each direction
    for (int by = 0; by < v; ++by) {
      for (int bx = 0; bx < h; ++bx, out += 64) {
        for (int sy = 0; sy < 8; ++sy) {
          for (int sx = 0; sx < 8; ++sx) {
            // With fx = 2, entry sx = 5 of block bx = 0 starts at pixel 10 and covers pixels 10
            // and 11.
            const int x0 = (8 * bx + sx) * fx, y0 = (8 * by + sy) * fy;
            int32_t sum = 0;
            for (int dy = 0; dy < fy; ++dy)
              for (int dx = 0; dx < fx; ++dx)
                sum += Entry<Pixel>(rows[y0 + dy] + (x0 + dx) * Pixel::kBytes, c);
            out[8 * sy + sx] = Mean(sum, fx * fy);
          }
        }
      }
    }
  }
}

}  // namespace

void ToBlocksFourComponent(const CodecContext* context, const uint8_t* const* rows, void* blocks) {
  WithPixelReader(context->PixelCode, [&](auto pixel) {
    Convert<decltype(pixel)>(context, rows, static_cast<int32_t*>(blocks));
  });
}
