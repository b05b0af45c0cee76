// The decompress entry against the system JPEG library's tools: cjpeg
// streams of every sampling, odd sizes and qualities decode within a bound
// of djpeg's fast integer decode at every SIMD level; jpegtran transcodes
// (restart markers, optimised tables) give the same bitmap byte for byte;
// the project's own encoder output decodes as djpeg decodes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decompress_test_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/support/peer_tools.h"

namespace {

using decompress_test::AtEveryLevel;
using decompress_test::Bytes;
using decompress_test::Call;
using decompress_test::Decompress;
using decompress_test::ImageOf;
using decompress_test::MaxDifference;
using decompress_test::Result;
using testframes::Image;

// Measured: our kernels and djpeg's fast integer inverse DCT differ by
// rounding; at quality 100, whose quantisation steps are the smallest,
// djpeg's fast transform keeps too few bits and the distance grows.
constexpr int kPeerBound = 4;
constexpr int kPeerBoundQuality100 = 14;

constexpr auto Photo = testframes::AstronautTiled;

struct Case {
  const char* name;
  bool gray;
  const char* sample;  // cjpeg -sample
};

const Case kSamplings[] = {
    {"gray", true, "1x1"}, {"4:4:4", false, "1x1"}, {"4:2:2", false, "2x1"}, {"4:2:0", false, "2x2"}};

// Our decode and djpeg's of the same stream, both in the bitmap's order.
void ExpectNearDjpeg(const Bytes& jpeg, const Image& size, bool gray, const std::string& what, int bound = kPeerBound,
                     int32_t formatCode = 0) {
  Image reference;
  const peers::PeerRun run = peers::Djpeg(jpeg, &reference, {"-dct", "fast", "-nosmooth"});
  ASSERT_TRUE(run.Clean()) << what << ": " << run;
  AtEveryLevel([&](int level) {
    Call call{size.width, -size.height, gray ? 8 : 24};
    call.formatCode = formatCode;
    const Result r = Decompress(jpeg, call);
    ASSERT_EQ(r.status, kCodecImageComplete) << what << " level " << level;
    const int worst = MaxDifference(ImageOf(r, call, size.width, size.height), reference);
    EXPECT_LE(worst, bound) << what << " level " << level;
    if (getenv("MJPEG_PRINT_DIFF")) printf("%s level %d: %d\n", what.c_str(), level, worst);
  });
}

TEST(DecompressPeers, CjpegStreamsOfEverySamplingSizeAndQuality) {
  const int sizes[][2] = {{1, 1}, {7, 5}, {17, 9}, {203, 141}, {1921, 1081}};
  for (const Case& c : kSamplings) {
    for (const auto& size : sizes) {
      for (int quality : {50, 85, 100}) {
        if (size[0] > 1000 && quality != 85) continue;  // the large frame once per sampling
        Image image = Photo(size[0], size[1]);
        if (c.gray) image = testframes::ToGray(image);
        Bytes jpeg;
        peers::Options options = {"-quality", std::to_string(quality), "-sample", c.sample};
        const peers::PeerRun run = peers::Cjpeg(image, &jpeg, options);
        ASSERT_TRUE(run.Clean()) << run;
        ExpectNearDjpeg(jpeg, image, c.gray,
                        std::string(c.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                            " q" + std::to_string(quality),
                        quality == 100 ? kPeerBoundQuality100 : kPeerBound);
      }
    }
  }
}

TEST(DecompressPeers, RestartIntervalsAndOptimisedTablesGiveTheSameBitmap) {
  for (const Case& c : kSamplings) {
    Image image = Photo(203, 141);
    if (c.gray) image = testframes::ToGray(image);
    Bytes plain;
    ASSERT_TRUE(peers::Cjpeg(image, &plain, {"-quality", "85", "-sample", c.sample}).Clean());
    // cjpeg's own restart markers, every MCU row.
    Bytes cjpegRestarts;
    ASSERT_TRUE(peers::Cjpeg(image, &cjpegRestarts, {"-quality", "85", "-sample", c.sample, "-restart", "1"}).Clean());
    ExpectNearDjpeg(cjpegRestarts, image, c.gray, std::string(c.name) + " cjpeg -restart 1");
    const Call call{image.width, image.height, c.gray ? 8 : 24};
    const Result reference = Decompress(plain, call);
    ASSERT_EQ(reference.status, kCodecImageComplete);
    for (const peers::Options& options : {peers::Options{"-restart", "1"}, peers::Options{"-restart", "1B"},
                                          peers::Options{"-optimize"}}) {
      Bytes transcoded;
      const peers::PeerRun run = peers::Jpegtran(plain, &transcoded, options);
      ASSERT_TRUE(run.Clean()) << run;
      const Result r = Decompress(transcoded, call);
      ASSERT_EQ(r.status, kCodecImageComplete) << c.name << " " << options[0];
      EXPECT_TRUE(r.bitmap == reference.bitmap) << c.name << " jpegtran " << options[0] << " " << options.back();
    }
  }
}

TEST(DecompressPeers, UniformFrameAtQuality50IsExactAtEveryLevel) {
  for (const Case& c : kSamplings) {
    Image image = testframes::Flat(61, 37, 100, 100, 100);
    if (c.gray) image = testframes::ToGray(image);
    Bytes jpeg;
    ASSERT_TRUE(peers::Cjpeg(image, &jpeg, {"-quality", "50", "-sample", c.sample}).Clean());
    AtEveryLevel([&](int level) {
      const Call call{image.width, image.height, c.gray ? 8 : 24};
      const Result r = Decompress(jpeg, call);
      ASSERT_EQ(r.status, kCodecImageComplete);
      const Image decoded = ImageOf(r, call, image.width, image.height);
      EXPECT_EQ(MaxDifference(decoded, image), 0) << c.name << " level " << level;
    });
  }
}

TEST(DecompressPeers, ProjectEncoderOutputDecodesAsDjpegDecodesIt) {
  const Image photo = Photo(203, 141);
  for (int32_t code : {kFormatCode444, kFormatCode420, kFormatCode422}) {
    const testframes::Bitmap bm = testframes::MakeBitmap(photo, testframes::Input::RGB24);
    const testframes::Compressed coded = testframes::CompressBitmap(bm, code, 40);
    ASSERT_EQ(coded.status, kCodecImageComplete);
    // Its streams leave the standard Huffman tables out, as motion-JPEG
    // frames do: format code -10 lets the decoder supply them.
    ExpectNearDjpeg(coded.bytes, photo, false, "code " + std::to_string(code), kPeerBound, -10);
  }
}

}  // namespace
