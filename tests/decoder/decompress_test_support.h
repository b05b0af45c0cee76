// Test support for the decompress entry: a call over a caller's block of
// exactly the stream's size and into a bitmap that ends at a guard page, so
// that a read past the data or a write past the bitmap faults; the block is
// checked to be unchanged after the call. And the decoded bitmap as a
// top-down image for comparison with peers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/kernels/simd_level.h"
#include "decoder/decompress_entry.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/kernels/kernel_test_support.h"

namespace decompress_test {

using Bytes = std::vector<uint8_t>;

struct Call {
  int32_t width = 0;
  int32_t height = 0;  // negative: bottom-up
  int32_t bitsPerPixel = 24;
  uint32_t options = 0;
  int32_t formatCode = 0;
  void* containerHeader = nullptr;
  uint8_t fill = 0x5A;  // the bitmap's bytes before the call
};

struct Result {
  CodecStatus status = 0;
  int32_t stride = 0;
  Bytes bitmap;  // as in memory, row 0 first
  // Image row y in memory order.
  const uint8_t* Row(const Call& call, int y) const {
    const int rows = call.height < 0 ? -call.height : call.height;
    return &bitmap[static_cast<size_t>(call.height < 0 ? rows - 1 - y : y) * stride];
  }
};

inline int32_t StrideOf(int32_t width, int32_t bits) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) >> 3) & ~3);
}

inline Result Decompress(const Bytes& stream, const Call& call) {
  Result out;
  out.stride = StrideOf(call.width, call.bitsPerPixel);
  const size_t rows = static_cast<size_t>(call.height < 0 ? -static_cast<int64_t>(call.height) : call.height);
  const size_t bitmapBytes = static_cast<size_t>(out.stride) * rows;
  kernel_test::GuardedBuffer data(stream.size());
  kernel_test::GuardedBuffer bitmap(bitmapBytes ? bitmapBytes : 1);
  uint8_t* block = data.AtEnd(stream.size());
  if (!stream.empty()) std::memcpy(block, stream.data(), stream.size());
  uint8_t* pixels = bitmap.AtEnd(bitmapBytes);
  std::memset(pixels, call.fill, bitmapBytes);
  out.status = DecompressJPEGFromMemory(block, static_cast<uint32_t>(stream.size()), pixels, call.formatCode,
                                        call.width, call.height, call.bitsPerPixel, call.containerHeader,
                                        call.options);
  EXPECT_TRUE(stream.empty() || std::memcmp(block, stream.data(), stream.size()) == 0)
      << "the caller's block changed (status " << out.status << ")";
  out.bitmap.assign(pixels, pixels + bitmapBytes);
  return out;
}

// The decoded bitmap as a top-down image: RGB from 24-bit BGR, gray from 8 bits.
inline testframes::Image ImageOf(const Result& r, const Call& call, int width, int height) {
  testframes::Image image;
  image.width = width;
  image.height = height;
  image.channels = call.bitsPerPixel == 8 ? 1 : 3;
  image.pixels.resize(static_cast<size_t>(width) * height * image.channels);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = r.Row(call, y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.At(x, y);
      if (image.channels == 1) {
        p[0] = row[x];
      } else {
        p[0] = row[3 * x + 2];
        p[1] = row[3 * x + 1];
        p[2] = row[3 * x];
      }
    }
  }
  return image;
}

inline int MaxDifference(const testframes::Image& a, const testframes::Image& b) {
  if (a.pixels.size() != b.pixels.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const int d = a.pixels[i] > b.pixels[i] ? a.pixels[i] - b.pixels[i] : b.pixels[i] - a.pixels[i];
    if (d > worst) worst = d;
  }
  return worst;
}

// An AVI1 APP0 segment of a polarity right after the SOI, its field sizes 0.
inline Bytes WithAVI1(const Bytes& stream, uint8_t polarity) {
  const Bytes segment = {0xFF, 0xE0, 0, 16, 'A', 'V', 'I', '1', polarity, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes out(stream.begin(), stream.begin() + 2);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), stream.begin() + 2, stream.end());
  return out;
}

// Runs `body` at every SIMD level this processor has, through the level seam.
template <typename Body>
void AtEveryLevel(Body body) {
  for (int level = 0; level <= DetectSIMDLevel(); ++level) {
    ForceSIMDLevel(level);
    body(level);
  }
  ForceSIMDLevel(-1);
}

}  // namespace decompress_test
