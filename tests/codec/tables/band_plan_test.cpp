// Band planning: region kinds, chunk widths, and the walk over the image.
#include "codec/band_plan.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "tests/codec/tables/counting_heap.h"
#include "tests/codec/tables/test_context.h"

namespace {

using Rect = std::array<int32_t, 4>;  // left, top, right, bottom

struct Settings {
  int32_t width, height;
  int32_t mcuWidth, mcuHeight;
  int32_t bandWidth, bandHeight;
  int32_t bufferWidth, bufferHeight, bufferBytes;
  int32_t bitsPerPixel;
  int32_t pixelLimit;  // 0: the driver's default for the MCU width
};

void Apply(CodecContext* c, const Settings& s) {
  c->Width = s.width;
  c->Height = s.height;
  c->MCUSizeWidth = s.mcuWidth;
  c->MCUSizeHeight = s.mcuHeight;
  c->BandWidth = s.bandWidth;
  c->BandHeight = s.bandHeight;
  c->BufferWidth = s.bufferWidth;
  c->BufferHeight = s.bufferHeight;
  c->BufferBytes = s.bufferBytes;
  c->BitsPerPixel = s.bitsPerPixel;
  c->PixelLimit = s.pixelLimit != 0 ? s.pixelLimit : kPixelLimit * s.mcuWidth;
}

struct PlanCase {
  const char* name;
  Settings in;
  int32_t kind, chunkWidth, columnStep;
  int32_t bufferWidth, bufferHeight, bufferBytes;  // on return
  int32_t alignedWidth, alignedHeight, planWidth, planHeight;
  std::string steps;            // NextBand's answer after each step
  int32_t lastBandHeight;       // BandHeight at the end of the walk
  std::vector<Rect> callerBands;
};

constexpr int32_t kMax = INT_MAX;

const PlanCase kCases[] = {
    {"the transform's frame: one band, one call per MCU row",
     {640, 480, 16, 8, kMax, kMax, 0, 0, kMax, 24, 0},
     kBandKindFullWidth, 640, 640, 640, 480, kMax, 640, 480, 640, 480,
     std::string(59, '0') + "2", 480, {{0, 0, 640, 480}}},
    {"100 rows in bands of one 16-row MCU row; the last band has 4 rows",
     {64, 100, 16, 16, kMax, 16, 0, 0, kMax, 24, 0},
     kBandKindFullWidth, 64, 64, 64, 100, kMax, 64, 16, 64, 112,
     "1111112", 4, {{0, 0, 64, 112}}},
    {"a last band row of several MCU rows gets the rows that remain",
     {64, 100, 16, 16, kMax, 64, 0, 0, kMax, 24, 0},
     kBandKindFullWidth, 64, 64, 64, 100, kMax, 64, 64, 64, 128,
     "0001002", 36, {{0, 0, 64, 128}}},
    {"tiles: band columns inside band rows",
     {100, 40, 8, 8, 32, 16, 0, 0, kMax, 8, 0},
     kBandKindFullWidth, 32, 32, 100, 40, kMax, 32, 16, 128, 48,
     "0101010" "1" "0101010" "1" "111" "2", 8, {{0, 0, 128, 48}}},
    {"a buffer narrower than a band: runs of coder calls",
     {64, 16, 8, 8, kMax, kMax, 24, 8, 0, 24, 0},
     kBandKindPartRow, 8, 24, 24, 8, 0, 64, 16, 24, 8,
     "000002", 16,
     {{0, 0, 24, 8}, {24, 0, 48, 8}, {48, 0, 64, 8}, {0, 8, 24, 16}, {24, 8, 48, 16}, {48, 8, 64, 16}}},
    {"a buffer of fewer rows than a band",
     {64, 64, 16, 16, kMax, kMax, 64, 32, 0, 24, 0},
     kBandKindBandColumn, 64, 64, 64, 32, 0, 64, 64, 64, 32,
     "0002", 64, {{0, 0, 64, 32}, {0, 32, 64, 64}}},
    {"a buffer of whole bands, the last reaching into the padding",
     {100, 32, 8, 8, 32, 16, 70, 16, 0, 8, 0},
     kBandKindBandRow, 32, 32, 64, 16, 0, 32, 16, 64, 16,
     "0101010" "1" "0101010" "2", 16,
     {{0, 0, 64, 16}, {64, 0, 128, 16}, {0, 16, 64, 32}, {64, 16, 128, 32}}},
    {"no limits at all: one MCU row per call",
     {64, 32, 8, 8, kMax, kMax, 0, 0, 0, 24, 0},
     kBandKindBandColumn, 64, 64, 64, 8, 0, 64, 32, 64, 8,
     "0002", 32, {{0, 0, 64, 8}, {0, 8, 64, 16}, {0, 16, 64, 24}, {0, 24, 64, 32}}},
    {"a budget below one MCU row of the band: the chunk search",
     {256, 16, 16, 8, kMax, kMax, 0, 0, 3000, 24, 0},
     kBandKindPartRow, 64, 64, 64, 8, 3000, 256, 16, 64, 8,
     "00000002", 16,
     {{0, 0, 64, 8}, {64, 0, 128, 8}, {128, 0, 192, 8}, {192, 0, 256, 8},
      {0, 8, 64, 16}, {64, 8, 128, 16}, {128, 8, 192, 16}, {192, 8, 256, 16}}},
    {"a budget of a few MCU rows of the band",
     {64, 64, 8, 8, kMax, kMax, 0, 0, 1636, 8, 0},
     kBandKindBandColumn, 64, 64, 64, 24, 1636, 64, 64, 64, 24,
     "00000002", 64, {{0, 0, 64, 24}, {0, 24, 64, 48}, {0, 48, 64, 64}}},
    {"a budget of two bands across",
     {128, 32, 8, 8, 32, 16, 0, 0, 1034, 8, 0},
     kBandKindBandRow, 32, 32, 64, 16, 1034, 32, 16, 64, 16,
     "0101010" "1" "0101010" "2", 16,
     {{0, 0, 64, 16}, {64, 0, 128, 16}, {0, 16, 64, 32}, {64, 16, 128, 32}}},
    {"a budget of two band rows",
     {64, 64, 8, 8, kMax, 16, 0, 0, 2053, 8, 0},
     kBandKindFullWidth, 64, 64, 64, 32, 2053, 64, 16, 64, 32,
     "01010102", 16, {{0, 0, 64, 32}, {0, 32, 64, 64}}},
    {"a row wider than one megabyte is planned from 1 MB per row",
     {400000, 16, 16, 8, kMax, kMax, 0, 0, kMax, 24, 0},
     kBandKindPartRow, 200000, 200000, 200000, 8, 8 * 1048576, 400000, 16, 200000, 8,
     "0002", 16,
     {{0, 0, 200000, 8}, {200000, 0, 400000, 8}, {0, 8, 200000, 16}, {200000, 8, 400000, 16}}},
    {"an image smaller than one MCU",
     {5, 3, 16, 16, kMax, kMax, 0, 0, kMax, 24, 0},
     kBandKindFullWidth, 16, 16, 5, 3, kMax, 16, 16, 16, 16,
     "2", 3, {{0, 0, 16, 16}}},
    {"the pixel limit caps the coder call at a divisor of the band",
     {640, 8, 16, 8, kMax, kMax, 0, 0, kMax, 24, 100},
     kBandKindFullWidth, 80, 640, 640, 8, kMax, 640, 8, 640, 8,
     "2", 8, {{0, 0, 640, 8}}},
};

bool Inside(const CodecContext* c) {
  return c->BandLeft <= c->RegionLeft && c->BandTop <= c->RegionTop && c->RegionRight <= c->BandRight &&
         c->RegionBottom <= c->BandBottom;
}

TEST(PlanBands, RegionKindsChunksAndTheWalk) {
  for (const PlanCase& t : kCases) {
    SCOPED_TRACE(t.name);
    TestContext context;
    CodecContext* c = context.context;
    Apply(c, t.in);
    ASSERT_EQ(0, PlanBands(c));
    EXPECT_EQ(t.kind, c->BandKind);
    EXPECT_EQ(t.chunkWidth, c->ChunkWidth);
    EXPECT_EQ(t.columnStep, c->ColumnStep);
    EXPECT_EQ(t.bufferWidth, c->BufferWidth);
    EXPECT_EQ(t.bufferHeight, c->BufferHeight);
    EXPECT_EQ(t.bufferBytes, c->BufferBytes);
    EXPECT_EQ(t.alignedWidth, c->AlignedBandWidth);
    EXPECT_EQ(t.alignedHeight, c->AlignedBandHeight);
    EXPECT_EQ(t.planWidth, c->PlanBandWidth);
    EXPECT_EQ(t.planHeight, c->PlanBandHeight);
    EXPECT_EQ(0, c->ColumnStep % c->ChunkWidth);

    // Walk as the drivers do, checking that the steps cover every MCU of the
    // image exactly once and always lie inside the caller's band.
    const int32_t columns = (c->Width + c->MCUSizeWidth - 1) / c->MCUSizeWidth;
    const int32_t rows = (c->Height + c->MCUSizeHeight - 1) / c->MCUSizeHeight;
    std::vector<int> visits(static_cast<size_t>(columns) * rows, 0);
    std::vector<Rect> bands = {{c->BandLeft, c->BandTop, c->BandRight, c->BandBottom}};
    std::string steps;
    for (int guard = 0; guard < 100000; ++guard) {
      ASSERT_TRUE(Inside(c)) << "step " << steps.size();
      ASSERT_EQ(0, c->RegionLeft % c->MCUSizeWidth);
      ASSERT_EQ(0, c->RegionTop % c->MCUSizeHeight);
      for (int32_t y = c->RegionTop; y < c->RegionBottom && y < c->Height; y += c->MCUSizeHeight) {
        for (int32_t x = c->RegionLeft; x < c->RegionRight && x < c->Width; x += c->MCUSizeWidth) {
          ++visits[static_cast<size_t>(y / c->MCUSizeHeight) * columns + x / c->MCUSizeWidth];
        }
      }
      const int32_t next = NextBand(c);
      steps += static_cast<char>('0' + next);
      if (next == kNextStepImageDone) break;
      if (!Inside(c)) {
        SetBandBounds(c);
        bands.push_back({c->BandLeft, c->BandTop, c->BandRight, c->BandBottom});
      }
    }
    EXPECT_EQ(t.steps, steps);
    EXPECT_EQ(t.lastBandHeight, c->BandHeight);
    EXPECT_EQ(t.callerBands, bands);
    for (size_t i = 0; i < visits.size(); ++i) {
      ASSERT_EQ(1, visits[i]) << "MCU " << i % columns << "," << i / columns;
    }
  }
}

TEST(PlanBands, RefusedSettings) {
  struct Case {
    const char* name;
    Settings in;
    CodecStatus status;
  } const cases[] = {
      {"no width", {0, 16, 8, 8, kMax, kMax, 0, 0, kMax, 24, 0}, -44},
      {"no height", {16, 0, 8, 8, kMax, kMax, 0, 0, kMax, 24, 0}, -44},
      {"negative width", {-8, 16, 8, 8, kMax, kMax, 0, 0, kMax, 24, 0}, -44},
      {"band width 0", {64, 16, 16, 8, 0, kMax, 0, 0, kMax, 24, 0}, -45},
      {"band width not whole MCUs", {64, 16, 16, 8, 20, kMax, 0, 0, kMax, 24, 0}, -45},
      {"negative band height", {64, 64, 16, 16, kMax, -16, 0, 0, kMax, 24, 0}, -45},
      {"buffer narrower than an MCU", {64, 64, 8, 8, kMax, kMax, 4, 8, 0, 24, 0}, -46},
      {"buffer lower than an MCU", {64, 64, 8, 8, kMax, kMax, 64, 7, 0, 24, 0}, -46},
      {"budget below one MCU", {64, 64, 8, 8, kMax, kMax, 0, 0, 191, 24, 0}, -46},
      {"negative budget", {64, 64, 8, 8, kMax, kMax, 0, 0, -1, 24, 0}, -46},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TestContext context;
    Apply(context.context, t.in);
    EXPECT_EQ(t.status, PlanBands(context.context));
  }
  // Exactly one MCU of budget is enough.
  TestContext context;
  Apply(context.context, {64, 64, 8, 8, kMax, kMax, 0, 0, 192, 24, 0});
  EXPECT_EQ(0, PlanBands(context.context));
  EXPECT_EQ(kBandKindPartRow, context->BandKind);
  EXPECT_EQ(8, context->ChunkWidth);
}

TEST(BandTables, AllocateReplaceAndFree) {
  CountingHeap heap;
  TestContext context;
  CodecContext* c = context.context;
  const size_t baseline = heap.Live();

  ASSERT_EQ(0, AllocBandTables(c, 3));
  EXPECT_EQ(3, c->BandCount);
  EXPECT_EQ(0, c->BandIndex);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0u, c->BandSizes[i]);
    EXPECT_EQ(0u, c->BandOffsets[i]);
  }
  c->BandIndex = 2;
  ASSERT_EQ(0, AllocBandTables(c, 5));  // the earlier tables are released
  EXPECT_EQ(baseline + 2, heap.Live());
  EXPECT_EQ(5, c->BandCount);
  EXPECT_EQ(0, c->BandIndex);

  for (long fail = 0; fail < 2; ++fail) {
    heap.FailAllocation(fail);
    EXPECT_EQ(-1, AllocBandTables(c, 4));
    heap.FailAllocation(-1);
    EXPECT_EQ(nullptr, c->BandSizes);
    EXPECT_EQ(nullptr, c->BandOffsets);
    EXPECT_EQ(baseline, heap.Live());
  }
  EXPECT_EQ(-13, AllocBandTables(c, -1));

  ASSERT_EQ(0, AllocBandTables(c, 1));
  c->BandIndex = 1;
  FreeBandTables(c);
  EXPECT_EQ(nullptr, c->BandSizes);
  EXPECT_EQ(nullptr, c->BandOffsets);
  EXPECT_EQ(0, c->BandIndex);
  EXPECT_EQ(baseline, heap.Live());
  EXPECT_EQ(0u, heap.BadReleases());
}

}  // namespace
