// Progressive and multi-scan streams of the system JPEG library's tools
// decode to the bitmap, byte for byte, of the baseline stream they were made
// from: jpegtran's progression, its scan scripts (a first scan of Y alone,
// one-component DC scans, components left out of an interleaved scan,
// successive approximation) and restart intervals, at every SIMD level;
// cjpeg's progressive coding of 4:1:1-style sampling at an odd width; and
// regions of the image cut the output as they cut the baseline decode.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_context.h"
#include "codec/kernels/simd_level.h"
#include "decoder/decoder_driver.h"
#include "decoder/decompress_entry.h"
#include "decompress_test_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/support/peer_tools.h"

namespace {

using decompress_test::AtEveryLevel;
using decompress_test::Bytes;
using decompress_test::Call;
using decompress_test::Decompress;
using decompress_test::Result;
using testframes::Image;

Image Photo(int w, int h, bool gray) {
  const Image image = testframes::AstronautTiled(w, h);
  return gray ? testframes::ToGray(image) : image;
}

Bytes Cjpeg(const Image& image, const peers::Options& options) {
  Bytes jpeg;
  const peers::PeerRun run = peers::Cjpeg(image, &jpeg, options);
  EXPECT_TRUE(run.Clean()) << run;
  return jpeg;
}

struct Sampling {
  const char* name;
  bool gray;
  const char* sample;  // cjpeg -sample
};
const Sampling kSamplings[] = {
    {"gray", true, "1x1"}, {"4:4:4", false, "1x1"}, {"4:2:2", false, "2x1"}, {"4:2:0", false, "2x2"}};

struct Transcode {
  const char* name;
  peers::Options options;
  const char* colourScript;  // null: options alone
  const char* grayScript;
};

const Transcode kTranscodes[] = {
    {"-progressive", {"-progressive"}, nullptr, nullptr},
    {"-progressive -restart 1", {"-progressive", "-restart", "1"}, nullptr, nullptr},
    {"-progressive -restart 2B", {"-progressive", "-restart", "2B"}, nullptr, nullptr},
    // Sequential scans of one component each: the first holds Y alone.
    {"a scan per component", {}, "0; 1; 2;", "0;"},
    {"a scan per component, restart 3", {"-restart", "3"}, "0; 2; 1;", "0;"},
    {"one-component DC scans",
     {},
     "0: 0-0, 0, 0; 1: 0-0, 0, 0; 2: 0-0, 0, 0; 0: 1-63, 0, 0; 1: 1-63, 0, 0; 2: 1-63, 0, 0;",
     "0: 0-0, 0, 0; 0: 1-63, 0, 0;"},
    // Cr interleaved with Y, Cb left out between them.
    {"Y and Cr interleaved",
     {},
     "0,2: 0-0, 0, 1; 1: 0-0, 0, 1; 0,1,2: 0-0, 1, 0; 0: 1-63, 0, 0; 2: 1-63, 0, 0; 1: 1-63, 0, 0;",
     "0: 0-0, 0, 1; 0: 0-0, 1, 0; 0: 1-63, 0, 0;"},
    {"successive approximation",
     {"-restart", "5"},
     "0,1,2: 0-0, 0, 2; 0: 1-5, 0, 2; 2: 1-63, 0, 1; 1: 1-63, 0, 1; 0: 6-63, 0, 2; 0: 1-63, 2, 1;"
     "0,1,2: 0-0, 2, 1; 0,1,2: 0-0, 1, 0; 2: 1-63, 1, 0; 1: 1-63, 1, 0; 0: 1-63, 1, 0;",
     "0: 0-0, 0, 2; 0: 1-5, 0, 2; 0: 6-63, 0, 2; 0: 1-63, 2, 1; 0: 0-0, 2, 1; 0: 0-0, 1, 0; 0: 1-63, 1, 0;"},
};

TEST(ProgressivePeers, JpegtranProgressionsAndScriptsGiveTheBaselineBitmap) {
  const int sizes[][2] = {{203, 141}, {45, 29}};
  for (const Sampling& s : kSamplings) {
    for (const auto& size : sizes) {
      const Image image = Photo(size[0], size[1], s.gray);
      const Bytes plain = Cjpeg(image, {"-quality", "85", "-sample", s.sample});
      for (const Transcode& t : kTranscodes) {
        const char* script = s.gray ? t.grayScript : t.colourScript;
        Bytes transcoded;
        const peers::PeerRun run = peers::JpegtranScans(plain, script ? script : "", &transcoded, t.options);
        ASSERT_TRUE(run.Clean()) << run;
        AtEveryLevel([&](int level) {
          const Call call{image.width, image.height, s.gray ? 8 : 24};
          const Result reference = Decompress(plain, call);
          ASSERT_EQ(reference.status, kCodecImageComplete);
          const Result r = Decompress(transcoded, call);
          const std::string what = std::string(s.name) + " " + std::to_string(size[0]) + "x" +
                                   std::to_string(size[1]) + ", " + t.name + ", level " + std::to_string(level);
          ASSERT_EQ(r.status, kCodecImageComplete) << what;
          EXPECT_TRUE(r.bitmap == reference.bitmap) << what;
        });
      }
    }
  }
}

// Y four blocks across, Cb two: the last MCU of a 45-pixel row is mostly
// empty, and Cb's one-component scans code three blocks of a row, not four.
TEST(ProgressivePeers, CjpegProgressiveWithHorizontalFactorsFourTwoOneAtAnOddWidth) {
  for (const int width : {45, 77}) {
    const Image image = Photo(width, 19, false);
    const peers::Options options = {"-quality", "90", "-sample", "4x1,2x1,1x1"};
    peers::Options progressive = options;
    progressive.push_back("-progressive");
    const Bytes plain = Cjpeg(image, options);
    const Bytes coded = Cjpeg(image, progressive);
    AtEveryLevel([&](int level) {
      const Call call{image.width, image.height, 24};
      const Result reference = Decompress(plain, call);
      ASSERT_EQ(reference.status, kCodecImageComplete) << level;
      const Result r = Decompress(coded, call);
      ASSERT_EQ(r.status, kCodecImageComplete) << width << " level " << level;
      EXPECT_TRUE(r.bitmap == reference.bitmap) << width << " level " << level;
    });
  }
}

// The driver's road with a DecodeRegion: the bitmap's bytes (0x5A before)
// after every DecompressRows call up to the end. With rowBands each call
// delivers one MCU row, else the whole image.
struct RegionResult {
  CodecStatus status = 0;
  Bytes pixels;
};

RegionResult DecodeRegion(const Bytes& stream, int width, int height, int bytesPerPixel, const int32_t region[4],
                          bool rowBands) {
  RegionResult out;
  Bytes data = stream;
  CodecContext* c = AllocCodecContext();
  c->SIMDLevel = GetSIMDLevel();
  out.status = SetupMemoryDecompress(c, data.data(), 0, static_cast<uint32_t>(data.size()), 0, height, nullptr);
  if (out.status == kCodecOk) {
    for (int i = 0; i < 4; ++i) c->DecodeRegion[i] = region[i];
    if (rowBands) c->BufferBytes = 0;
    out.status = StartDecompress(c);
  }
  const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
  out.pixels.assign(stride * height, 0x5A);
  std::vector<uint8_t*> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = &out.pixels[y * stride];
  for (int calls = 0; out.status == kCodecOk && calls < 100000; ++calls) {
    int32_t rect[4] = {};
    out.status = DecompressRows(c, rows.data(), rect);
    if (out.status == kCodecOk && rect[kRectLeft] >= rect[kRectRight]) break;
  }
  FreeCodecContext(c);
  FreeRawBlock(c);
  return out;
}

TEST(ProgressivePeers, RegionsCutTheOutputAsInTheBaselineDecode) {
  const int w = 203, h = 141;
  const int32_t regions[][4] = {
      {16, 8, 100, 70}, {0, 0, INT32_MAX, 60}, {0, 77, INT32_MAX, INT32_MAX}, {202, 140, 203, 141}, {9, 0, 31, 141}};
  for (const Sampling& s : {kSamplings[0], kSamplings[3]}) {
    const Image image = Photo(w, h, s.gray);
    const Bytes plain = Cjpeg(image, {"-quality", "85", "-sample", s.sample});
    for (const Transcode& t : {kTranscodes[0], kTranscodes[2], kTranscodes[3], kTranscodes[7]}) {
      const char* script = s.gray ? t.grayScript : t.colourScript;
      Bytes transcoded;
      ASSERT_TRUE(peers::JpegtranScans(plain, script ? script : "", &transcoded, t.options).Clean());
      for (const auto& region : regions) {
        for (const bool rowBands : {false, true}) {
          // The baseline road refuses (-814) a row band above a region that
          // starts lower, without band tables.
          if (rowBands && region[1] >= 16) continue;
          const std::string what = std::string(s.name) + ", " + t.name + ", region " + std::to_string(region[0]) +
                                   "," + std::to_string(region[1]) + " .. " + std::to_string(region[2]) + "," +
                                   std::to_string(region[3]) + (rowBands ? ", a row per call" : "");
          const RegionResult reference = DecodeRegion(plain, w, h, s.gray ? 1 : 3, region, rowBands);
          ASSERT_EQ(reference.status, kCodecOk) << what;
          const RegionResult r = DecodeRegion(transcoded, w, h, s.gray ? 1 : 3, region, rowBands);
          ASSERT_EQ(r.status, kCodecOk) << what;
          EXPECT_TRUE(r.pixels == reference.pixels) << what;
        }
      }
    }
  }
}

}  // namespace
