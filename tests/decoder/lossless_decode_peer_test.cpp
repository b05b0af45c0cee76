// Hand-built lossless scans that ffmpeg decodes too: every predictor at 8
// and 16 bits and in three components, with and without restart intervals of
// whole rows (their first row predicted as the scan's first), and point
// transforms where ffmpeg forms the same predictions.
#include <gtest/gtest.h>

#include <vector>

#include "tests/decoder/lossless_test_support.h"
#include "tests/support/peer_tools.h"

using namespace lossless_test;

namespace {

// What ffmpeg gives for a scan, as samples.
Samples FfmpegSamples(const Bytes& stream, const HandScan& s) {
  Bytes raw;
  const char* format = s.components == 3 ? "rgb24" : s.precision == 8 ? "gray" : "gray16le";
  const peers::PeerRun run = peers::Ffmpeg(stream, format, &raw);
  EXPECT_TRUE(run.Clean()) << run;
  Samples out;
  if (s.components == 3 || s.precision == 8) {
    out.assign(raw.begin(), raw.end());
  } else {
    for (size_t i = 0; i + 1 < raw.size(); i += 2) out.push_back(raw[i] | (raw[i + 1] << 8));
  }
  return out;
}

TEST(LosslessDecode, HandBuiltScansOfEveryPredictorDecodeAsFfmpegDoes) {
  struct Shape {
    int precision, components;
  } shapes[] = {{8, 1}, {16, 1}, {8, 3}};
  for (const Shape& shape : shapes) {
    for (int predictor = 1; predictor <= 7; ++predictor) {
      // Restart intervals of whole rows; point transforms, whose halving
      // predictors (5 to 7) work on the transformed values.
      const struct {
        int32_t intervalRows, al;
      } variants[] = {{0, 0}, {2, 0}, {0, 2}, {3, 1}};
      for (const auto& v : variants) {
        HandScan s = PhotoScan(37, 11, shape.precision, shape.components, predictor, v.al);
        s.interval = v.intervalRows * s.width;
        const Bytes stream = BuildScan(s);
        SCOPED_TRACE(::testing::Message() << "precision " << shape.precision << ", " << shape.components
                                          << " components, predictor " << predictor << ", restart rows "
                                          << v.intervalRows << ", Al " << v.al);
        EXPECT_EQ(FfmpegSamples(stream, s), s.samples);
        for (const Route& route : kRoutes) {
          const ForcedRoute forced(route.route);
          CodecStatus status = 0;
          const Samples decoded = DecodeScan(stream, s, &status);
          ASSERT_EQ(status, kCodecImageComplete) << route.name;
          EXPECT_EQ(decoded, s.samples) << route.name;
        }
      }
    }
  }
}

}  // namespace
