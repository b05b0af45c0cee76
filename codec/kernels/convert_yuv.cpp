#include "codec/kernels/convert_yuv.h"

namespace {

// Byte offsets of Y0, U, Y1, V inside a pixel pair.
struct YUY2Order {
  static constexpr int kY0 = 0, kU = 1, kY1 = 2, kV = 3;
};
struct UYVYOrder {
  static constexpr int kY0 = 1, kU = 0, kY1 = 3, kV = 2;
};

// 4:4:4, MCU 8 x 8 (four pairs a row): both pixels of a pair take its chroma.
template <class Order>
void Convert444(const uint8_t* const* rows, void* blocks) {
  int32_t* y = static_cast<int32_t*>(blocks);
  int32_t* cb = y + 64;
  int32_t* cr = y + 128;
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int j = 0; j < 4; ++j, p += 4) {
      const int i = 8 * row + 2 * j;
      y[i] = LevelShift8(p[Order::kY0]);
      y[i + 1] = LevelShift8(p[Order::kY1]);
      cb[i] = cb[i + 1] = LevelShift8(p[Order::kU]);
      cr[i] = cr[i + 1] = LevelShift8(p[Order::kV]);
    }
  }
}

// 4:2:2, MCU 16 x 8 (eight pairs a row): one chroma sample per pair.
template <class Order>
void Convert422(const uint8_t* const* rows, void* blocks) {
  int32_t* y = static_cast<int32_t*>(blocks);
  int32_t* cb = y + 128;
  int32_t* cr = y + 192;
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];
    for (int j = 0; j < 8; ++j, p += 4) {
      int32_t* yb = y + (j >> 2) * 64 + 8 * row + 2 * (j & 3);
      yb[0] = LevelShift8(p[Order::kY0]);
      yb[1] = LevelShift8(p[Order::kY1]);
      cb[8 * row + j] = LevelShift8(p[Order::kU]);
      cr[8 * row + j] = LevelShift8(p[Order::kV]);
    }
  }
}

// 4:2:0, MCU 16 x 16: chroma is the exact mean of the pair's two rows,
// (U0 + U1 - 256) * 64.
template <class Order>
void Convert420(const uint8_t* const* rows, void* blocks) {
  int32_t* y = static_cast<int32_t*>(blocks);
  int32_t* cb = y + 256;
  int32_t* cr = y + 320;
  for (int cy = 0; cy < 8; ++cy) {
    const uint8_t* p0 = rows[2 * cy];
    const uint8_t* p1 = rows[2 * cy + 1];
    int32_t* y0 = y + (cy >> 2) * 128 + 8 * ((2 * cy) & 7);
    for (int j = 0; j < 8; ++j, p0 += 4, p1 += 4) {
      int32_t* yb = y0 + (j >> 2) * 64 + 2 * (j & 3);
      yb[0] = LevelShift8(p0[Order::kY0]);
      yb[1] = LevelShift8(p0[Order::kY1]);
      yb[8] = LevelShift8(p1[Order::kY0]);
      yb[9] = LevelShift8(p1[Order::kY1]);
      cb[8 * cy + j] = (p0[Order::kU] + p1[Order::kU] - 256) * 64;
      cr[8 * cy + j] = (p0[Order::kV] + p1[Order::kV] - 256) * 64;
    }
  }
}

}  // namespace

void ToBlocks444YUY2(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<YUY2Order>(rows, blocks);
}
void ToBlocks444UYVY(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert444<UYVYOrder>(rows, blocks);
}
void ToBlocks422YUY2(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<YUY2Order>(rows, blocks);
}
void ToBlocks422UYVY(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert422<UYVYOrder>(rows, blocks);
}
void ToBlocks420YUY2(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<YUY2Order>(rows, blocks);
}
void ToBlocks420UYVY(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  Convert420<UYVYOrder>(rows, blocks);
}
