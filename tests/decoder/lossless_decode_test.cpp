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

namespace {

// 16-bit samples whose differences are -32768 (category 16, no value bits)
// against the seed, the left neighbour and the sample above.
HandScan Category16Scan() {
  HandScan s;
  s.width = 6, s.height = 3, s.precision = 16;
  s.samples = {0, 32768, 0, 65535, 32767, 0, 32768, 0, 32768, 32767, 65535, 32767, 0, 32768, 0, 0, 32768, 1};
  return s;
}

// The T.81 model's samples by every route: point transforms, restart
// intervals ending inside rows with predictors other than 1 (the rest of the
// row a restart begins in is predicted as a first row), category 16, and the
// option that starts every row from the seed.
TEST(LosslessDecode, HandBuiltScansDecodeByEveryRoute) {
  struct Case {
    const char* name;
    HandScan scan;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, HandScan s, int32_t interval, bool freshRows) {
    s.interval = interval;
    s.freshRows = freshRows;
    cases.push_back({name, s});
  };
  add("predictor 1, Al 2", PhotoScan(37, 11, 8, 1, 1, 2), 0, false);
  add("predictor 5, Al 1, intervals of 17 pixels", PhotoScan(37, 11, 8, 1, 5, 1), 17, false);
  add("predictor 7, 16 bits, Al 3, intervals of 50 pixels", PhotoScan(37, 11, 16, 1, 7, 3), 50, false);
  add("predictor 4, three components, intervals of 23 pixels", PhotoScan(37, 11, 8, 3, 4, 0), 23, false);
  add("predictor 6, 12 bits, every row from the seed", PhotoScan(37, 11, 12, 1, 6, 0), 0, true);
  add("predictor 1, every row from the seed", PhotoScan(37, 11, 8, 1, 1, 0), 0, true);
  add("category 16, predictor 1", Category16Scan(), 0, false);
  HandScan above = Category16Scan();
  above.predictor = 2;
  add("category 16, predictor 2", above, 0, false);
  add("category 16, intervals of 4 pixels", Category16Scan(), 4, false);
  for (const Case& c : cases) {
    const Bytes stream = BuildScan(c.scan);
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << route.name);
      const ForcedRoute forced(route.route);
      CodecStatus status = 0;
      const Samples decoded = DecodeScan(stream, c.scan, &status);
      ASSERT_EQ(status, kCodecImageComplete);
      EXPECT_EQ(decoded, c.scan.samples);
    }
  }
}

// -37 from every route: a code the table does not hold, and a category
// above 16 (a stream's own table may hold one).
TEST(LosslessDecode, InvalidCodesAndCategoriesAbove16FailWith37) {
  // Symbol 17 has the code 0, symbol 0 the code 10.
  const uint8_t above16[16 + 2] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0};
  struct Case {
    const char* name;
    const uint8_t* table;
    Bytes data;
  } cases[] = {
      {"no such code", LosslessDC9.Counts, {0xFF, 0x00, 0xFF, 0x00}},
      {"category 17", above16, {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    decoder_test::StreamBuilder b;
    b.SOI().SOF(0xC3, 8, 2, 4, {{1, 1, 1, 0}}).DHT({{0x00, c.table}}).SOS({{1, 0, 0}}, 1, 0, 0, 0).Raw(c.data).EOI();
    for (const Route& route : kRoutes) {
      const ForcedRoute forced(route.route);
      Call call;
      call.width = 4, call.height = 2, call.bitsPerPixel = 8;
      EXPECT_EQ(Decompress(b.bytes(), call).status, kCodecBadHuffmanCode) << c.name << ", " << route.name;
    }
  }
}

// A four-component lossless frame has no layout, nor has an output pixel
// code without a lossless format: both fail at the start.
TEST(LosslessDecode, FramesWithoutALosslessLayoutFailAtTheStartWith38) {
  decoder_test::StreamBuilder four;
  four.SOI()
      .SOF(0xC3, 8, 2, 2, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}})
      .DHT({{0x00, LosslessDC9.Counts}})
      .SOS({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 1, 0, 0, 0)
      .Raw({0x00, 0x00, 0x00})
      .EOI();
  Call call;
  call.width = 2, call.height = 2, call.bitsPerPixel = 24;
  EXPECT_EQ(Decompress(four.bytes(), call).status, kCodecUnknownLayout);

  // A frame gathered over several scans (the first one leaving components
  // out) would need a sample store: refused, not half decoded.
  decoder_test::StreamBuilder partial;
  partial.SOI()
      .SOF(0xC3, 8, 2, 2, {{1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}})
      .DHT({{0x00, LosslessDC9.Counts}})
      .SOS({{1, 0, 0}}, 1, 0, 0, 0)
      .Raw({0x00, 0x00})
      .EOI();
  EXPECT_EQ(Decompress(partial.bytes(), call).status, kCodecNotRecognised);

  const Format gray = kFormats[0];
  const Frame frame = MakeFrame(gray, 8, 4);
  const Bytes stream = testframes::CompressBitmap(frame.bitmap, gray.code, 0).bytes;
  for (int32_t pixelCode : {10, 4}) {
    Bytes data = stream;
    CodecContext* context = AllocCodecContext();
    ASSERT_EQ(SetupMemoryDecompress(context, data.data(), -10, static_cast<uint32_t>(data.size()), 0, 4, nullptr),
              kCodecOk);
    context->OutputPixelCode = pixelCode;
    EXPECT_EQ(StartDecompress(context), kCodecUnknownLayout) << "pixel code " << pixelCode;
    FreeCodecContext(context);
    FreeRawBlock(context);
  }
}

// Data that ends inside the scan: the rows before the cut come back, the
// image ends with 1 and the rest of the bitmap is as it was.
TEST(LosslessDecode, DataEndingInsideTheScanEndsTheImage) {
  const int width = 64, height = 48;
  for (const Format& f : {kFormats[0], kFormats[3], kFormats[4]}) {
    const Frame frame = MakeFrame(f, width, height);
    Bytes stream = testframes::CompressBitmap(frame.bitmap, f.code, 0).bytes;
    size_t sos = 0;
    while (sos + 1 < stream.size() && !(stream[sos] == 0xFF && stream[sos + 1] == 0xDA)) ++sos;
    stream.resize(sos + (stream.size() - sos) / 3);
    for (const Route& route : kRoutes) {
      SCOPED_TRACE(::testing::Message() << f.name << ", " << route.name);
      const ForcedRoute forced(route.route);
      const Call call = CallFor(f, width, height);
      const Result r = Decompress(stream, call);
      ASSERT_EQ(r.status, kCodecImageComplete);
      const Samples decoded = SamplesOf(r, call, width, height);
      const size_t components = f.bits >= 24 ? 3 : 1;
      const size_t rowSamples = width * components;
      EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + 8 * rowSamples, frame.samples.begin()));
      const int32_t stride = decompress_test::StrideOf(width, call.bitsPerPixel);
      for (int y = 40; y < height; ++y)
        for (int i = 0; i < stride; ++i) ASSERT_EQ(r.Row(call, y)[i], call.fill) << "row " << y;
    }
  }
}

// Without an interval the restart count of a lossless image counts pixels:
// it stops short of overflowing.
TEST(LosslessDecode, TheRestartCountWithoutAnIntervalDoesNotOverflow) {
  CodecContext* context = AllocCodecContext();
  context->CodecFlags |= kFlagLossless;
  context->ScanRestartInterval = 0;
  context->RestartMCUCount = INT_MAX;
  EXPECT_EQ(ProcessRestartAndMarkers(context, 1), kCodecOk);
  EXPECT_EQ(context->RestartMCUCount, INT_MAX);
  FreeCodecContext(context);
  FreeRawBlock(context);
}

TEST(LosslessRows, PackAndUnpackWriteAndReadEachFormat) {
  struct Case {
    const char* name;
    int32_t layout;
    std::vector<int32_t> samples;
    Bytes before, after;
  } cases[] = {
      {"8 bits: the low byte", kLayoutLosslessGray8, {0x12, 0x1FF}, {0, 0}, {0x12, 0xFF}},
      {"12 bits: two in three bytes", kLayoutLosslessGray12, {0x123, 0x456}, {0, 0, 0}, {0x23, 0x61, 0x45}},
      {"12 bits: an odd last sample keeps the high half", kLayoutLosslessGray12, {0x123, 0x456, 0xABC},
       {0, 0, 0, 0, 0xF0}, {0x23, 0x61, 0x45, 0xBC, 0xFA}},
      {"16 bits: little-endian words", kLayoutLosslessGray16, {0x1234, 0xFFFF}, {0, 0, 0, 0}, {0x34, 0x12, 0xFF, 0xFF}},
      {"BGR: component 0 in byte 2", kLayoutLosslessThree, {10, 20, 30}, {0, 0, 0}, {30, 20, 10}},
      {"another layout writes nothing", kLayoutGray, {1, 2}, {7, 7}, {7, 7}},
  };
  for (const Case& c : cases) {
    const int32_t count = c.layout == kLayoutLosslessThree ? 1 : static_cast<int32_t>(c.samples.size());
    Bytes bytes = c.before;
    PackLosslessRow(c.samples.data(), bytes.data(), count, c.layout);
    EXPECT_EQ(bytes, c.after) << c.name;
    if (c.layout == kLayoutGray) continue;
    std::vector<int32_t> back(c.samples.size(), -1);
    UnpackLosslessRow(back.data(), bytes.data(), count, c.layout);
    for (size_t i = 0; i < back.size(); ++i) {
      const int32_t mask = c.layout == kLayoutLosslessGray8 || c.layout == kLayoutLosslessThree ? 0xFF
                           : c.layout == kLayoutLosslessGray12                                 ? 0xFFF
                                                                                               : 0xFFFF;
      EXPECT_EQ(back[i], c.samples[i] & mask) << c.name << ", sample " << i;
    }
  }
}

TEST(LosslessRows, PredictLosslessRowGivesLeftDifferencesAndCarriesTheFirstSample) {
  int32_t carry = 100;
  std::vector<int32_t> row = {110, 105, 105, 200};
  PredictLosslessRow(&carry, row.data(), static_cast<int32_t>(row.size()));
  EXPECT_EQ(row, (std::vector<int32_t>{10, -5, 0, 95}));
  EXPECT_EQ(carry, 110);
}

}  // namespace

namespace {

// Two 12-bit samples share three bytes: rows planned in chunks of an odd
// width (333 = 9 x 37 pixels) are refused before a row is written.
TEST(LosslessDecode, Packed12BitRowsInOddChunksAreRefusedWith45) {
  const Format f = kFormats[1];
  const int width = 333, height = 4;
  const Frame frame = MakeFrame(f, width, height);
  const Bytes stream = testframes::CompressBitmap(frame.bitmap, f.code, 0).bytes;
  const int32_t whole[4] = {0, 0, INT_MAX, INT_MAX};
  const DriverDecode odd = DecodeThroughDriver(stream, width, height, 12, whole, 100, 0);
  EXPECT_EQ(odd.chunkWidth % 2, 1);
  EXPECT_EQ(odd.start, kCodecBandNotMCUMultiple);
  EXPECT_EQ(DecodeThroughDriver(stream, width, height, 12, whole, 0, 0).start, kCodecOk);
}

}  // namespace
