// Lossless streams of the compress entry and the driver without an outside
// decoder: the exact bits of tiny images, the tables and frame they carry,
// coder calls narrower than a row, the capacity rule, and the refusals of
// settings that have no lossless coding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/compress_entry.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/lossless_coder.h"
#include "codec/scan_script.h"
#include "codec/standard_tables.h"
#include "tests/codec/driver/driver_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/entropy/entropy_test_support.h"

using namespace testframes;

namespace {

Image Pixels(int width, int height, const std::vector<uint8_t>& rgb) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels = rgb;
  return image;
}

GrayImage Samples(int width, int height, int bits, const std::vector<uint16_t>& samples) {
  GrayImage image;
  image.width = width;
  image.height = height;
  image.bits = bits;
  image.samples = samples;
  return image;
}

// The entropy-coded data of a one-scan stream: from the end of SOS to EOI.
std::vector<uint8_t> ScanData(const std::vector<uint8_t>& stream) {
  for (const Segment& s : ParseMarkers(stream)) {
    if (s.marker != 0xDA) continue;
    const size_t start = s.offset + 4 + s.body.size();
    if (stream.size() < start + 2) return {};
    return std::vector<uint8_t>(stream.begin() + static_cast<long>(start), stream.end() - 2);
  }
  return {};
}

struct ExactCase {
  const char* what;
  Bitmap bitmap;
  int32_t code;
  int32_t restartInterval;
  int precision;
  const DCHuffmanTableSpec* table;
  std::vector<std::vector<int32_t>> intervals;  // the differences of each restart interval, pixel by pixel
};

TEST(LosslessStreams, TinyImagesCodeToExactBits) {
  const std::vector<uint8_t> twoPixels = {200, 100, 50, 201, 90, 60};
  const std::vector<uint8_t> twoRows = {200, 100, 50, 201, 90, 60, 10, 20, 30, 11, 21, 31};
  const ExactCase cases[] = {
      {"8-bit: the first sample against 128, then the left neighbour",
       MakeGrayBitmap(Samples(3, 1, 8, {100, 101, 99})), 10, 0, 8, &LosslessDC9, {{-28, 1, -2}}},
      {"8-bit: a row starts against the sample above",
       MakeGrayBitmap(Samples(2, 2, 8, {10, 20, 30, 5})), 10, 0, 8, &LosslessDC9, {{-118, 10, 20, -25}}},
      {"8-bit: after RSTn a row starts against 128",
       MakeGrayBitmap(Samples(2, 2, 8, {10, 20, 30, 5})), 10, 2, 8, &LosslessDC9, {{-118, 10}, {-98, -25}}},
      {"12-bit, odd row: the first against 2048, the last from the low 12 bits of two bytes",
       MakeGrayBitmap(Samples(3, 1, 12, {2000, 4095, 7})), 10, 0, 12, &LosslessDC13, {{-48, 2095, -4088}}},
      {"16-bit: -32768 is category 16 without bits",
       MakeGrayBitmap(Samples(3, 1, 16, {0, 32768, 65535})), 10, 0, 16, &LosslessDC17, {{-32768, -32768, 32767}}},
      {"BGR from 24 bits: R, G, B each against its own predictor",
       MakeBitmap(Pixels(2, 1, twoPixels), Input::RGB24), 10, 0, 8, &LosslessDC9, {{72, -28, -78, 1, -10, 10}}},
      {"BGR from 32 bits", MakeBitmap(Pixels(2, 1, twoPixels), Input::RGB32), 10, 0, 8, &LosslessDC9,
       {{72, -28, -78, 1, -10, 10}}},
      {"BGR: after RSTn a row starts against 128 in every component",
       MakeBitmap(Pixels(2, 2, twoRows), Input::RGB24), 182, 2, 8, &LosslessDC9,
       {{72, -28, -78, 1, -10, 10}, {-118, -108, -98, 1, 1, 1}}},
  };
  for (const ExactCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CompressTestSettings settings = {0, c.restartInterval, 0, 0, 0, 0};
    SetCompressTestSettings(&settings);
    const Compressed out = CompressBitmap(c.bitmap, c.code, 0);
    SetCompressTestSettings(nullptr);
    ASSERT_EQ(out.status, kCodecImageComplete);

    HuffmanEncodeTable table;
    ASSERT_EQ(BuildHuffmanEncodeTable(c.table->Counts, &table), kCodecOk);
    // Every interval here is whole: RSTn follows each, the last included.
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < c.intervals.size(); ++i) {
      entropy_test::BitString bits;
      for (int32_t d : c.intervals[i]) entropy_test::AppendDifference(bits, table, d);
      const std::vector<uint8_t> bytes = bits.Bytes();
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      if (c.restartInterval != 0) expected.insert(expected.end(), {0xFF, static_cast<uint8_t>(0xD0 + i)});
    }
    EXPECT_EQ(ScanData(out.bytes), expected);

    // The frame: SOF3 of the sample precision, the layout's DC table in a
    // DHT of its own (the Annex K tables are not implied), no DQT, and a
    // scan of predictor 1 without point transform.
    const bool colour = c.bitmap.header.biBitCount >= 24;
    std::vector<uint8_t> markers;
    for (const Segment& s : ParseMarkers(out.bytes)) {
      markers.push_back(s.marker);
      if (s.marker == 0xC3) {
        EXPECT_EQ(s.body[0], c.precision);
        ASSERT_EQ(s.body[5], colour ? 3 : 1);
        const uint8_t firstId = c.code == 182 ? 'R' : 1;
        EXPECT_EQ(s.body[6], firstId);
      }
      if (s.marker == 0xC4) {
        std::vector<uint8_t> dht = {0x00};
        dht.insert(dht.end(), c.table->Counts, c.table->Counts + 16);
        dht.insert(dht.end(), c.table->Symbols, c.table->Symbols + CountHuffmanCodes(c.table->Counts));
        EXPECT_EQ(s.body, dht);
      }
      if (s.marker == 0xDA) {
        const size_t n = s.body.size();
        EXPECT_EQ(std::vector<uint8_t>(s.body.end() - 3, s.body.end()), (std::vector<uint8_t>{1, 0, 0}));
        EXPECT_EQ(n, 1u + 2u * (colour ? 3 : 1) + 3u);
      }
    }
    std::vector<uint8_t> frame = {0xD8};
    if (c.code != 182) frame.push_back(0xE0);  // JFIF, which untransformed RGB goes without
    frame.push_back(0xFE);
    if (c.restartInterval != 0) frame.push_back(0xDD);
    frame.insert(frame.end(), {0xC4, 0xC3, 0xDA});
    if (c.restartInterval != 0)
      for (size_t i = 0; i < c.intervals.size(); ++i) frame.push_back(static_cast<uint8_t>(0xD0 + i));
    frame.push_back(0xD9);
    EXPECT_EQ(markers, frame);
  }
}

// The formats of lossless coding from the entry: natural frames of a photo.
struct LosslessInput {
  const char* name;
  int bits;  // 8, 12, 16 gray; 24, 32 BGR
};
const LosslessInput kLosslessInputs[] = {{"gray 8", 8}, {"gray 12", 12}, {"gray 16", 16}, {"BGR 24", 24}, {"BGR 32", 32}};

Bitmap LosslessFrame(int bits, int width, int height) {
  const Image photo = MirrorTile(Astronaut(), width, height);
  if (bits == 24) return MakeBitmap(photo, Input::RGB24);
  if (bits == 32) return MakeBitmap(photo, Input::RGB32);
  return MakeGrayBitmap(DeepGray(photo, bits));
}

// A caller's buffer limit narrower than a row makes several coder calls per
// row; each begins ChunkWidth pixels further, which for lossless chunks of
// odd widths is not a whole number of 8-pixel groups. Two 12-bit samples
// share three bytes, so a 12-bit call cannot begin at an odd pixel.
TEST(LosslessStreams, CoderCallsNarrowerThanARowCodeTheSameStream) {
  struct Case { int bits; int width; int32_t budget; CodecStatus expected; };
  const Case cases[] = {
      {8, 63, 20, kCodecImageComplete},   {12, 64, 40, kCodecImageComplete},
      {12, 63, 40, kCodecBandNotMCUMultiple}, {16, 63, 40, kCodecImageComplete},
      {24, 63, 60, kCodecImageComplete},  {32, 63, 80, kCodecImageComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, width " << c.width << ", budget " << c.budget);
    const Bitmap bm = LosslessFrame(c.bits, c.width, 5);
    const Compressed whole = CompressBitmap(bm, 10, 0);
    ASSERT_EQ(whole.status, kCodecImageComplete);
    const CompressTestSettings settings = {c.budget, 0, 0, 0, 0, 0};
    SetCompressTestSettings(&settings);
    const Compressed split = CompressBitmap(bm, 10, 0);
    SetCompressTestSettings(nullptr);
    ASSERT_EQ(split.status, c.expected);
    if (c.expected == kCodecImageComplete) {
      EXPECT_EQ(split.bytes, whole.bytes);
    }
  }
}

// The stream must be shorter than the capacity (the final flush asks for a
// further window), and no capacity may be passed, for narrow images of every
// lossless and container format and every capacity around the length.
TEST(LosslessStreams, NarrowImagesKeepTheCapacityRule) {
  struct Format { const char* name; int bits; int32_t code, factor; int height; };
  const Format formats[] = {
      {"lossless gray 8", 8, 10, 0, 3},   {"lossless gray 12", 12, 10, 0, 3}, {"lossless gray 16", 16, 10, 0, 3},
      {"lossless BGR 24", 24, 10, 0, 3},  {"lossless BGR 32", 32, 10, 0, 3},  {"lossless RGB", 24, 182, 0, 3},
      {"container gray", 8, 5, 30, 3},    {"container 4:2:0", 24, 20, 60, 3}, {"container fields", 24, 20, -7, 10},
      {"container data alone", 32, 165, 40, 3},
  };
  for (const Format& f : formats) {
    for (int width = 1; width <= 4; ++width) {
      SCOPED_TRACE(::testing::Message() << f.name << ", width " << width);
      const Bitmap bm = LosslessFrame(f.bits, width, f.height);
      const Compressed full = CompressBitmap(bm, f.code, f.factor);
      ASSERT_EQ(full.status, kCodecImageComplete);
      const DWORD length = static_cast<DWORD>(full.bytes.size());
      for (DWORD capacity = length > 41 ? length - 40 : 1; capacity <= length + 2; ++capacity) {
        const Compressed out = CompressBitmap(bm, f.code, f.factor, capacity);
        if (capacity <= length) {
          EXPECT_EQ(out.status, kCodecWindowEmpty) << "capacity " << capacity;
        } else {
          EXPECT_EQ(out.status, kCodecImageComplete) << "capacity " << capacity;
          EXPECT_EQ(out.bytes, full.bytes) << "capacity " << capacity;
        }
      }
    }
  }
}

// --- Through the driver ------------------------------------------------------

// 32-bit BGR pixels are four bytes apart whoever calls the driver: the
// entry's own setting of the pixel code after the start is not needed.
TEST(LosslessDriver, ADirectCallerGetsTheEntrysStreamFrom32Bits) {
  const Bitmap bm = LosslessFrame(32, 37, 6);
  const Compressed entry = CompressBitmap(bm, 10, 0);
  ASSERT_EQ(entry.status, kCodecImageComplete);
  DriverContext direct(kLayoutLosslessThree, 32, 37, 6, kFlagLossless);
  ASSERT_EQ(direct.Encode(BitmapRows(bm)), kCodecOk);
  EXPECT_EQ(direct.Stream(), entry.bytes);
}

// Settings without a lossless road are refused at the start, before any
// byte is written. Packed YUV is two bytes a pixel: coded as BGR, the coder
// would read three a pixel, past the last row (the sanitizer build shows it).
TEST(LosslessDriver, SettingsWithoutALosslessRoadAreRefused) {
  struct Case {
    const char* what;
    int32_t layout;
    int32_t bitCount;
    void (*change)(CodecContext*);
    CodecStatus expected;
  };
  const Case cases[] = {
      {"YUY2 as BGR", kLayoutLosslessThree, 16,
       [](CodecContext* c) { c->PixelFormatIndex = kPixelFormatYUY2; }, kCodecUnsupportedBitDepth},
      {"UYVY as BGR", kLayoutLosslessThree, 16,
       [](CodecContext* c) { c->PixelFormatIndex = kPixelFormatUYVY; }, kCodecUnsupportedBitDepth},
      {"four components", kLayoutFourComponent, 32, [](CodecContext*) {}, kCodecUnknownLayout},
      {"4:2:0", kLayout420, 24, [](CodecContext*) {}, kCodecUnknownLayout},
      {"16-bit samples in the 8-bit layout", kLayoutLosslessGray8, 16, [](CodecContext*) {},
       kCodecUnsupportedBitDepth},
      {"a precision other than the layout's", kLayoutLosslessGray16, 16,
       [](CodecContext* c) { c->SampleBits = 12; }, kCodecUnsupportedBitDepth},
      // The statistics of optimised tables are not gathered for a sequential image.
      {"a statistics pass", kLayoutLosslessGray8, 8,
       [](CodecContext* c) { c->CodecFlags2 |= kFlag2StatisticsPass; }, kCodecStatisticsUnavailable},
  };
  const int width = 16, height = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows of exactly the pixels' bytes: a read past them is a fault.
    const size_t rowBytes = static_cast<size_t>(((c.bitCount * width + 31) / 32) * 4);
    std::vector<std::vector<uint8_t>> memory(height);
    std::vector<const uint8_t*> rows;
    for (auto& row : memory) {
      row.assign(rowBytes, 0x80);
      rows.push_back(row.data());
    }
    DriverContext context(c.layout, c.bitCount, width, height, kFlagLossless);
    c.change(context.get());
    EXPECT_EQ(context.Encode(rows), c.expected);
    EXPECT_EQ(context->CodecState, kCodecIdle);
    EXPECT_EQ(context->MemoryHighWater, 0u);
  }
}

}  // namespace
