// Lossless decoding: the project's own lossless streams come back sample for
// sample by each of the three routes (forced through the route seam), with
// restart intervals that end inside rows and at their ends, cut regions and
// chunked rows; hand-built scans with point transforms and category 16; the
// refusals at the start; the row functions. (ffmpeg's view of hand-built
// scans: lossless_decode_peer_test.cpp.)
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/compress_entry.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/standard_tables.h"
#include "decoder/decoder_driver.h"
#include "decoder/decompress_entry.h"
#include "decoder/lossless_decoder.h"
#include "tests/codec/driver/driver_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/entropy/entropy_test_support.h"
#include "tests/decoder/decoder_test_support.h"
#include "tests/decoder/decompress_test_support.h"
#include "tests/decoder/lossless_test_support.h"

using decompress_test::Call;
using decompress_test::Decompress;
using decompress_test::Result;
using testframes::Bitmap;
using testframes::GrayImage;
using testframes::Image;
using namespace lossless_test;

namespace {

struct Format {
  const char* name;
  int bits;        // of the bitmap coded
  int32_t code;    // JPEGFormatCode
  int outputBits;  // of the bitmap decoded into
};
const Format kFormats[] = {
    {"gray 8", 8, 10, 8},       {"gray 12", 12, 10, 12}, {"gray 12 into 16 bits", 12, 10, 16},
    {"gray 16", 16, 10, 16},    {"BGR 24", 24, 10, 24},  {"RGB 24, code 182", 24, 182, 24},
    {"BGR 32", 32, 10, 24},
};

// A frame of a format: its bitmap and its samples.
struct Frame {
  Bitmap bitmap;
  Samples samples;
};

Frame MakeFrame(const Format& f, int width, int height) {
  const Image photo = PhotoOfSize(width, height);
  Frame frame;
  if (f.bits >= 24) {
    frame.bitmap = testframes::MakeBitmap(photo, f.bits == 24 ? testframes::Input::RGB24 : testframes::Input::RGB32);
    frame.samples.assign(photo.pixels.begin(), photo.pixels.end());
  } else {
    const GrayImage gray = testframes::DeepGray(photo, f.bits);
    frame.bitmap = testframes::MakeGrayBitmap(gray);
    frame.samples.assign(gray.samples.begin(), gray.samples.end());
  }
  return frame;
}

int32_t LayoutOf(int bits) {
  return bits == 8 ? kLayoutLosslessGray8 : bits == 12 ? kLayoutLosslessGray12 : bits == 16 ? kLayoutLosslessGray16
                                                                                           : kLayoutLosslessThree;
}

// The driver's stream of a frame with a restart interval (0: none).
Bytes DriverStream(const Format& f, const Frame& frame, int width, int height, int32_t interval) {
  testframes::DriverContext context(LayoutOf(f.bits), f.bits, width, height, kFlagLossless);
  if (f.code == 182) context->CodecFlags |= kFlagUntransformedRGB;
  context->RestartInterval = interval;
  EXPECT_EQ(context.Encode(testframes::BitmapRows(frame.bitmap)), kCodecOk);
  return context.Stream();
}

Call CallFor(const Format& f, int width, int height) {
  Call call;
  call.width = width;
  call.height = height;
  call.bitsPerPixel = f.outputBits;
  return call;
}

TEST(LosslessDecode, TheEntrysOutputDecodesExactlyByEveryRoute) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {7, 5}, {64, 48}, {333, 77}};
  for (const auto& size : sizes) {
    for (const Format& f : kFormats) {
      const Frame frame = MakeFrame(f, size[0], size[1]);
      const testframes::Compressed out = testframes::CompressBitmap(frame.bitmap, f.code, 0);
      ASSERT_EQ(out.status, kCodecImageComplete);
      for (const Route& route : kRoutes) {
        SCOPED_TRACE(::testing::Message() << f.name << ", " << size[0] << "x" << size[1] << ", " << route.name);
        const ForcedRoute forced(route.route);
        const Call call = CallFor(f, size[0], size[1]);
        const Result r = Decompress(out.bytes, call);
        ASSERT_EQ(r.status, kCodecImageComplete);
        EXPECT_EQ(SamplesOf(r, call, size[0], size[1]), frame.samples);
      }
    }
  }
}

// The coder writes RSTn after every k-th pixel, wherever it falls in a row,
// and predicts the pixel after it from 2^(P-1).
TEST(LosslessDecode, RestartIntervalsEndingInsideAndAtTheEndOfRowsDecodeExactly) {
  const int width = 45, height = 9;
  const int32_t intervals[] = {1, 7, width, 2 * width, 2 * width + 17, width * height + 5};
  for (const Format& f : kFormats) {
    const Frame frame = MakeFrame(f, width, height);
    for (int32_t interval : intervals) {
      const Bytes stream = DriverStream(f, frame, width, height, interval);
      for (const Route& route : kRoutes) {
        SCOPED_TRACE(::testing::Message() << f.name << ", interval " << interval << ", " << route.name);
        const ForcedRoute forced(route.route);
        const Call call = CallFor(f, width, height);
        const Result r = Decompress(stream, call);
        ASSERT_EQ(r.status, kCodecImageComplete);
        EXPECT_EQ(SamplesOf(r, call, width, height), frame.samples);
      }
    }
  }
}

}  // namespace

namespace {

// The driver over a caller's bitmap: DecodeRegion cut, BufferBytes as a
// budget that splits rows into band buffers and chunks. Before each call the
// row table points at the band buffer's left column, as the driver reads it.
struct DriverDecode {
  CodecStatus start = kCodecOk;
  CodecStatus rows = kCodecOk;
  int32_t chunkWidth = 0;
  Bytes bitmap;
};

DriverDecode DecodeThroughDriver(const Bytes& stream, int width, int height, int bits, const int32_t region[4],
                                 int32_t budget, uint8_t fill) {
  DriverDecode out;
  Bytes data = stream;
  const int32_t stride = decompress_test::StrideOf(width, bits);
  out.bitmap.assign(static_cast<size_t>(stride) * height, fill);
  CodecContext* context = AllocCodecContext();
  EXPECT_EQ(SetupMemoryDecompress(context, data.data(), -10, static_cast<uint32_t>(data.size()), 0, height, nullptr),
            kCodecOk);
  context->OutputPixelCode = bits == 12 ? 11 : bits / 8;
  if (bits == 16) context->CodecFlags |= kFlag12BitIn16;
  context->BufferBytes = budget;
  for (int i = 0; i < 4; ++i) context->DecodeRegion[i] = region[i];
  out.start = StartDecompress(context);
  out.chunkWidth = context->ChunkWidth;
  if (out.start == kCodecOk) {
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int calls = 0; calls < 100000; ++calls) {
      const ptrdiff_t left = static_cast<ptrdiff_t>(context->BandLeft) * bits / 8;
      for (int y = 0; y < height; ++y) rows[y] = &out.bitmap[static_cast<size_t>(y) * stride] + left;
      int32_t rect[4] = {};
      out.rows = DecompressRows(context, rows.data(), rect);
      if (out.rows != kCodecOk || rect[kRectLeft] >= rect[kRectRight]) break;
    }
  }
  FreeCodecContext(context);
  FreeRawBlock(context);
  return out;
}

// The bitmap the driver must leave: the fill, with the region's samples.
Bytes ExpectedBitmap(const Samples& samples, int width, int height, int bits, const int32_t region[4], uint8_t fill) {
  const int32_t stride = decompress_test::StrideOf(width, bits);
  Bytes out(static_cast<size_t>(stride) * height, fill);
  const int components = bits == 24 ? 3 : 1;
  for (int y = region[kRectTop]; y < region[kRectBottom] && y < height; ++y) {
    uint8_t* row = &out[static_cast<size_t>(y) * stride];
    for (int x = region[kRectLeft]; x < region[kRectRight] && x < width; ++x) {
      const int32_t* s = &samples[(static_cast<size_t>(y) * width + x) * components];
      switch (bits) {
        case 8: row[x] = static_cast<uint8_t>(s[0]); break;
        case 16: row[2 * x] = static_cast<uint8_t>(s[0]), row[2 * x + 1] = static_cast<uint8_t>(s[0] >> 8); break;
        case 12: {
          uint8_t* g = row + x / 2 * 3;
          if (x % 2 == 0) {
            g[0] = static_cast<uint8_t>(s[0]);
            g[1] = static_cast<uint8_t>((g[1] & 0xF0) | (s[0] >> 8));
          } else {
            g[1] = static_cast<uint8_t>((g[1] & 0x0F) | ((s[0] & 0x0F) << 4));
            g[2] = static_cast<uint8_t>(s[0] >> 4);
          }
          break;
        }
        default:
          for (int k = 0; k < 3; ++k) row[3 * x + 2 - k] = static_cast<uint8_t>(s[k]);
          break;
      }
    }
  }
  return out;
}

// Everything is decoded, only the region written: regions cut on the left,
// the right and the bottom (a 12-bit one ending on an odd pixel), rows split into band buffers and
// chunks by a small budget, restart intervals ending inside chunks.
TEST(LosslessDecode, CutRegionsAndChunkedRowsWriteTheRegionOnly) {
  const int width = 96, height = 13;
  const Format formats[] = {kFormats[0], kFormats[1], kFormats[3], kFormats[4]};
  // A band buffer beside or below the region is skipped, which needs band
  // tables: the regions cut into band buffers of the whole width, and rows
  // cut into band buffers only on the left and at the bottom.
  const int32_t regions[][4] = {{0, 0, INT_MAX, INT_MAX}, {4, 0, INT_MAX, 11}, {4, 0, 61, 11}, {0, 0, 1, 1},
                                {94, 0, INT_MAX, 3}};
  const int32_t budgets[] = {0, 100, 700};
  const uint8_t fill = 0xA7;
  for (const Format& f : formats) {
    const Frame frame = MakeFrame(f, width, height);
    for (int32_t interval : {0, 29}) {
      const Bytes stream = DriverStream(f, frame, width, height, interval);
      for (const auto& region : regions) {
        const Bytes expected = ExpectedBitmap(frame.samples, width, height, f.outputBits, region, fill);
        for (int32_t budget : budgets) {
          if (budget != 0 && (region[kRectRight] != INT_MAX || region[kRectLeft] > 4)) continue;
          for (const Route& route : kRoutes) {
            const ForcedRoute forced(route.route);
            const DriverDecode d = DecodeThroughDriver(stream, width, height, f.outputBits, region, budget, fill);
            SCOPED_TRACE(::testing::Message() << f.name << ", interval " << interval << ", region " << region[0]
                                              << "," << region[1] << "," << region[2] << "," << region[3]
                                              << ", budget " << budget << " (chunk " << d.chunkWidth << "), "
                                              << route.name);
            ASSERT_EQ(d.start, kCodecOk);
            ASSERT_EQ(d.rows, kCodecOk);
            EXPECT_EQ(d.bitmap, expected);
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

}  // namespace
