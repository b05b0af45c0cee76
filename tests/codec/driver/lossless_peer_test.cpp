// Lossless streams read by an independent decoder (ffmpeg): natural frames
// of every lossless input format, from the compress entry and from the
// driver with restart intervals of whole rows, decode sample for sample.
// ffmpeg gives 12-bit samples as 16-bit words shifted left by 4 and reads
// three components as RGB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/compress_entry.h"
#include "tests/codec/driver/driver_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/support/peer_tools.h"

using namespace testframes;

namespace {

// One frame of a lossless format: its bitmap and what ffmpeg must give.
struct Frame {
  Bitmap bitmap;
  const char* pixelFormat;
  std::vector<uint8_t> expected;
};

Frame MakeFrame(int bits, const Image& photo) {
  Frame f;
  if (bits >= 24) {
    f.bitmap = MakeBitmap(photo, bits == 24 ? Input::RGB24 : Input::RGB32);
    f.pixelFormat = "rgb24";
    f.expected = photo.pixels;
    return f;
  }
  const GrayImage gray = DeepGray(photo, bits);
  f.bitmap = MakeGrayBitmap(gray);
  f.pixelFormat = bits == 8 ? "gray" : "gray16le";
  for (uint16_t s : gray.samples) {
    if (bits == 8) {
      f.expected.push_back(static_cast<uint8_t>(s));
    } else {
      const uint16_t word = static_cast<uint16_t>(bits == 12 ? s << 4 : s);
      f.expected.push_back(static_cast<uint8_t>(word));
      f.expected.push_back(static_cast<uint8_t>(word >> 8));
    }
  }
  return f;
}

struct Format {
  const char* name;
  int bits;
  int32_t code;
};
// Code 182 names the components 'R', 'G', 'B' and writes no JFIF header.
const Format kFormats[] = {{"gray 8", 8, 10},  {"gray 12", 12, 10}, {"gray 16", 16, 10},
                           {"BGR 24", 24, 10}, {"RGB 24", 24, 182}, {"BGR 32", 32, 10}};

constexpr auto PhotoOfSize = testframes::AstronautOfSize;

TEST(LosslessPeer, FfmpegReadsEveryFormatFromTheEntry) {
  const int sizes[][2] = {{1, 1}, {7, 5}, {64, 48}, {333, 77}};
  for (const auto& size : sizes) {
    const Image photo = PhotoOfSize(size[0], size[1]);
    for (const Format& f : kFormats) {
      SCOPED_TRACE(::testing::Message() << f.name << " code " << f.code << ", " << size[0] << "x" << size[1]);
      const Frame frame = MakeFrame(f.bits, photo);
      const Compressed out = CompressBitmap(frame.bitmap, f.code, 0);
      ASSERT_EQ(out.status, kCodecImageComplete);
      std::vector<uint8_t> decoded;
      const peers::PeerRun run = peers::Ffmpeg(out.bytes, frame.pixelFormat, &decoded);
      ASSERT_TRUE(run.Clean()) << run;
      EXPECT_EQ(decoded, frame.expected);
    }
  }
}

// After each RSTn the next row starts against 2^(P-1), as a decoder resets
// its predictors there.
TEST(LosslessPeer, FfmpegReadsRestartIntervalsOfWholeRowsFromTheDriver) {
  const int width = 45, height = 31;
  const Image photo = PhotoOfSize(width, height);
  for (const Format& f : kFormats) {
    const Frame frame = MakeFrame(f.bits, photo);
    for (int rowsPerInterval : {1, 4}) {
      SCOPED_TRACE(::testing::Message() << f.name << " code " << f.code << ", intervals of " << rowsPerInterval
                                        << " rows");
      const int32_t layout = f.bits == 8 ? kLayoutLosslessGray8
                             : f.bits == 12 ? kLayoutLosslessGray12
                             : f.bits == 16 ? kLayoutLosslessGray16
                                            : kLayoutLosslessThree;
      DriverContext context(layout, f.bits, width, height, kFlagLossless);
      if (f.code == 182) context->CodecFlags |= kFlagUntransformedRGB;
      context->RestartInterval = rowsPerInterval * width;
      ASSERT_EQ(context.Encode(BitmapRows(frame.bitmap)), kCodecOk);
      std::vector<uint8_t> decoded;
      const peers::PeerRun run = peers::Ffmpeg(context.Stream(), frame.pixelFormat, &decoded);
      ASSERT_TRUE(run.Clean()) << run;
      EXPECT_EQ(decoded, frame.expected);
    }
  }
}

}  // namespace
