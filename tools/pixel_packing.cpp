#include "tools/pixel_packing.h"

#include <cstdlib>
#include <cstring>

namespace {

uint8_t Clamp(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// Full-range YCbCr of one RGB pixel (JFIF), in 16.16 fixed point.
void RgbToYCbCr(int r, int g, int b, uint8_t &y, uint8_t &cb, uint8_t &cr) {
  y = Clamp((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
  cb = Clamp(((-11059 * r - 21709 * g + 32768 * b + 32768) >> 16) + 128);
  cr = Clamp(((32768 * r - 27439 * g - 5329 * b + 32768) >> 16) + 128);
}

// Studio-range samples (16..235, 16..240) widened to 0..255.
void WidenRange(int &y, int &cb, int &cr) {
  y = ((y - 16) * 255 + 109) / 219;
  cb = ((cb - 128) * 255) / 224 + 128;
  cr = ((cr - 128) * 255) / 224 + 128;
}

void YCbCrToRgb(int y, int cb, int cr, uint8_t &r, uint8_t &g, uint8_t &b) {
  cb -= 128;
  cr -= 128;
  r = Clamp(y + ((91881 * cr + 32768) >> 16));
  g = Clamp(y - ((22554 * cb + 46802 * cr + 32768) >> 16));
  b = Clamp(y + ((116130 * cb + 32768) >> 16));
}

// The pixel at (x, y) as full-range YCbCr.
void PixelYCbCr(const SourceFrame &frame, int x, int y, uint8_t &luma, uint8_t &cb, uint8_t &cr) {
  size_t at = static_cast<size_t>(y) * frame.Width + x;
  if (frame.Form == SourceFrame::Kind::Rgb) {
    const uint8_t *p = &frame.Rgb[at * 3];
    RgbToYCbCr(p[0], p[1], p[2], luma, cb, cr);
    return;
  }
  // JPEG samples use the full range (JFIF), so studio-range video widens.
  int level = frame.Planes[0][at];
  int blue = frame.Planes[1][at];
  int red = frame.Planes[2][at];
  if (!frame.FullRange) WidenRange(level, blue, red);
  luma = Clamp(level);
  cb = Clamp(blue);
  cr = Clamp(red);
}

void PixelRgb(const SourceFrame &frame, int x, int y, uint8_t &r, uint8_t &g, uint8_t &b) {
  size_t at = static_cast<size_t>(y) * frame.Width + x;
  if (frame.Form == SourceFrame::Kind::Rgb) {
    r = frame.Rgb[at * 3];
    g = frame.Rgb[at * 3 + 1];
    b = frame.Rgb[at * 3 + 2];
    return;
  }
  int luma = frame.Planes[0][at];
  int cb = frame.Planes[1][at];
  int cr = frame.Planes[2][at];
  if (!frame.FullRange) WidenRange(luma, cb, cr);
  YCbCrToRgb(luma, cb, cr, r, g, b);
}

}  // namespace

size_t PackedRowBytes(PackedFormat format, int width) {
  size_t bits = (format == PackedFormat::Rgb24 ? 24u : 16u) * static_cast<size_t>(width);
  return (bits + 31) / 32 * 4;
}

void PackFrame(const SourceFrame &frame, PackedFormat format, long stride, uint8_t *out) {
  size_t rowBytes = static_cast<size_t>(labs(stride));
  for (int y = 0; y < frame.Height; ++y) {
    int memoryRow = stride < 0 ? frame.Height - 1 - y : y;
    uint8_t *row = out + static_cast<size_t>(memoryRow) * rowBytes;
    memset(row, 0, rowBytes);
    if (format == PackedFormat::Rgb24) {
      for (int x = 0; x < frame.Width; ++x) PixelRgb(frame, x, y, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      continue;
    }
    // One pixel pair per four bytes, chroma averaged over the pair.
    for (int x = 0; x < frame.Width; x += 2) {
      int second = x + 1 < frame.Width ? x + 1 : x;
      uint8_t y0, cb0, cr0, y1, cb1, cr1;
      PixelYCbCr(frame, x, y, y0, cb0, cr0);
      PixelYCbCr(frame, second, y, y1, cb1, cr1);
      uint8_t cb = static_cast<uint8_t>((cb0 + cb1 + 1) / 2);
      uint8_t cr = static_cast<uint8_t>((cr0 + cr1 + 1) / 2);
      uint8_t *pair = row + 2 * x;
      if (format == PackedFormat::Yuy2) {
        pair[0] = y0, pair[1] = cb, pair[2] = y1, pair[3] = cr;
      } else {
        pair[0] = cb, pair[1] = y0, pair[2] = cr, pair[3] = y1;
      }
    }
  }
}
