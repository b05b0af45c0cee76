#include "codec/kernels/convert_pad.h"

#include <cstring>

#include "codec/codec_context.h"
#include "codec/kernels/convert_gray12.h"

namespace {

constexpr int kPixelCodeHalfByte = 10;
constexpr int kPixelCodeGray12 = 11;

// Repeats the `period` bytes before `from` up to `to`.
void RepeatTail(uint8_t* row, int from, int to, int period) {
  for (int k = from; k < to; ++k) row[k] = row[k - period];
}

// Rows from n on repeat row n - 1.
void RepeatLastRow(uint8_t* const* pad, int n, int height, int rowBytes) {
  for (int i = n; i < height; ++i) std::memcpy(pad[i], pad[n - 1], rowBytes);
}

// Pixels of `pixelBytes` bytes, the common case.
void PadBytes(uint8_t* const* pad, const uint8_t* const* rows, int a, int n, int width, int height,
              int pixelBytes) {
  if (a > 0 && n > 0) {
    for (int i = 0; i < n; ++i) std::memcpy(pad[i], rows[i], a * pixelBytes);
  } else {
    std::memset(pad[0], 0x80, pixelBytes);
    a = n = 1;
  }
  for (int i = 0; i < n; ++i) RepeatTail(pad[i], a * pixelBytes, width * pixelBytes, pixelBytes);
  RepeatLastRow(pad, n, height, width * pixelBytes);
}

// Packed YUV repeats whole pixel pairs, so that U and V keep their places: the
// padding pairs carry the luma of the last valid pixel and its pair's chroma.
void PadPairs(uint8_t* const* pad, const uint8_t* const* rows, int a, int n, int width, int height,
              bool uyvy) {
  const int y0 = uyvy ? 1 : 0;  // offsets of Y0 and Y1 in a pair
  const int y1 = uyvy ? 3 : 2;
  const int rowBytes = 2 * width;
  if (a <= 0 || n <= 0) {
    for (int i = 0; i < height; ++i) std::memset(pad[i], 0x80, rowBytes);
    return;
  }
  const int pairs = (a + 1) / 2;
  for (int i = 0; i < n; ++i) {
    uint8_t* row = pad[i];
    std::memcpy(row, rows[i], 4 * pairs);
    uint8_t* last = row + 4 * (pairs - 1);
    const uint8_t luma = (a & 1) ? last[y0] : last[y1];
    if (a & 1) last[y1] = luma;  // the odd pixel of the last pair lies outside
    if (4 * pairs < rowBytes) {
      uint8_t* fill = row + 4 * pairs;
      std::memcpy(fill, last, 4);
      fill[y0] = fill[y1] = luma;
      RepeatTail(row, 4 * pairs + 4, rowBytes, 4);
    }
  }
  RepeatLastRow(pad, n, height, rowBytes);
}

// 12-bit gray: two samples in three bytes. Only the bytes that hold valid
// samples are read; the missing samples repeat the last valid one and the row
// is packed again; nothing valid gives the mid value 2048.
void PadGray12(uint8_t* const* pad, const uint8_t* const* rows, int a, int n, int width, int height) {
  const int rowBytes = Gray12RowBytes(width);
  if (a <= 0 || n <= 0) {
    a = 0;
    n = 1;
  }
  for (int i = 0; i < n; ++i) {
    int samples[32];
    int last = 2048;
    for (int s = 0; s < width; ++s) {
      if (s < a) {
        const uint8_t* p = rows[i] + 3 * (s / 2);
        last = (s & 1) ? (p[1] | (p[2] << 8)) >> 4 : (p[0] | (p[1] << 8)) & 0xFFF;
      }
      samples[s] = last;
    }
    uint8_t* out = pad[i];
    for (int s = 0; s + 1 < width; s += 2, out += 3) {
      out[0] = static_cast<uint8_t>(samples[s]);
      out[1] = static_cast<uint8_t>((samples[s] >> 8) | ((samples[s + 1] & 0xF) << 4));
      out[2] = static_cast<uint8_t>(samples[s + 1] >> 4);
    }
  }
  RepeatLastRow(pad, n, height, rowBytes);
}

}  // namespace

void PadMCURows(CodecContext* context, const uint8_t* const* rows, int validWidth, int validRows) {
  const int width = context->MCUWidth;
  const int height = context->MCUHeight;
  const int a = validWidth < width ? validWidth : width;
  const int n = validRows < height ? validRows : height;
  uint8_t* const* pad = context->PaddedRowPointers;
  if (context->PixelFormatWork == kPixelFormatYUY2 || context->PixelFormatWork == kPixelFormatUYVY) {
    PadPairs(pad, rows, a, n, width, height, context->PixelFormatWork == kPixelFormatUYVY);
  } else if (context->PixelCode == kPixelCodeGray12) {
    PadGray12(pad, rows, a, n, width, height);
  } else if (context->PixelCode == kPixelCodeHalfByte) {
    // Two pixels a byte: padded by whole bytes.
    PadBytes(pad, rows, (a + 1) / 2, n, width / 2, height, 1);
  } else {
    PadBytes(pad, rows, a, n, width, height, context->PixelCode);
  }
}
