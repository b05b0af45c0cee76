// The pieces under the compress entry: the row-pointer table, the memory
// destination with its payload transform, and the driver's states.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "codec/codec_context.h"
#include "codec/encoder_driver.h"
#include "codec/memory_destination.h"
#include "codec/output_stream.h"
#include "codec/row_pointers.h"
#include "codec/codec_heap.h"
#include "codec/standard_tables.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

// --- Row pointers ---------------------------------------------------------------

TEST(BuildRowPointers, RowOrderAndFields) {
  // Five rows of 8 bytes; each expectation lists the memory rows in image order.
  struct Case { uint32_t flags; std::vector<int> rows; };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4}},
      {kRowBottomUp, {4, 3, 2, 1, 0}},
      {kRowFieldMode, {0, 2, 4}},
      {kRowFieldMode | kRowSecondField, {1, 3}},
      {kRowFieldMode | kRowBottomUp, {4, 2, 0}},
      {kRowBothFields, {0, 2, 4, 1, 3}},
      {kRowBothFields | kRowBottomUp, {4, 2, 0, 3, 1}},
      // From the second row the walk stops at the last row, which repeats;
      // both fields from the second take the first field after it.
      {kRowSecondField, {1, 2, 3, 4, 4}},
      {kRowSecondField | kRowBottomUp, {3, 2, 1, 0, 0}},
      {kRowBothFields | kRowSecondField, {1, 3, 0, 2, 4}},
      {kRowBothFields | kRowSecondField | kRowBottomUp, {3, 1, 4, 2, 0}},
  };
  uint8_t pixels[40] = {};
  for (const Case& c : cases) {
    const uint8_t** table = nullptr;
    ASSERT_EQ(BuildRowPointers(pixels, &table, 5, 8, c.flags), kCodecOk);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(table[i], pixels + 8 * c.rows[i]) << "flags " << c.flags << " entry " << i;
    CodecFree(table);
  }
}

TEST(BuildRowPointers, EmptyAndUnaddressableBitmaps) {
  uint8_t pixels[4] = {};
  const uint8_t** table = nullptr;
  // No rows still gives a table, so the row loop reports the empty image.
  ASSERT_EQ(BuildRowPointers(pixels, &table, 0, 4, kRowBottomUp), kCodecOk);
  ASSERT_NE(table, nullptr);
  CodecFree(table);
  // rows x stride past the address space is refused, not wrapped.
  EXPECT_EQ(BuildRowPointers(pixels, &table, 65535, PTRDIFF_MAX / 1000, kRowBottomUp), kCodecOutOfMemory);
  EXPECT_EQ(table, nullptr);
}

// --- Memory destination --------------------------------------------------------------

class MemoryDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = AllocCodecContext();
    ASSERT_NE(context_, nullptr);
    memset(buffer_, 0, sizeof(buffer_));
    context_->MemoryBuffer = buffer_;
    context_->MemoryCapacity = 32;
    context_->PayloadRangeStart = kPayloadRangeNone;
  }
  void TearDown() override {
    FreeCodecContext(context_);
    FreeRawBlock(context_);
  }
  CodecContext* context_ = nullptr;
  uint8_t buffer_[48];
};

TEST_F(MemoryDestination, LendsTheRestOfTheBufferAndKeepsTheHighWater) {
  uint8_t* window = nullptr;
  int32_t count = 0;
  ASSERT_EQ(MemoryDestinationCallback(context_, &window, kNoPosition, &count, 0), kCodecOk);
  EXPECT_EQ(window, buffer_);
  EXPECT_EQ(count, 32);
  count = 10;
  ASSERT_EQ(MemoryDestinationCallback(context_, &window, kNoPosition, &count, 0), kCodecOk);
  EXPECT_EQ(window, buffer_ + 10);
  EXPECT_EQ(count, 22);
  EXPECT_EQ(context_->MemoryHighWater, 10u);
  // Back to 4 and commit 2: the high water stays at the furthest end.
  count = 2;
  ASSERT_EQ(MemoryDestinationCallback(context_, &window, 4, &count, 0), kCodecOk);
  EXPECT_EQ(window, buffer_ + 6);
  EXPECT_EQ(context_->MemoryHighWater, 10u);
  // Finish: nothing is lent and nothing changes.
  EXPECT_EQ(MemoryDestinationCallback(context_, nullptr, kNoPosition, nullptr, kDestinationFinish), kCodecOk);
  EXPECT_EQ(context_->MemoryPosition, 6u);
}

TEST_F(MemoryDestination, RepositioningPastTheEndIsBufferFull) {
  uint8_t* window = nullptr;
  int32_t count = 0;
  EXPECT_EQ(MemoryDestinationCallback(context_, &window, 32, &count, 0), kCodecOk);
  EXPECT_EQ(count, 0);  // an empty window: the stream answers -34
  count = 0;
  EXPECT_EQ(MemoryDestinationCallback(context_, &window, 33, &count, 0), kCodecOutputBufferFull);
}

TEST_F(MemoryDestination, AnEmptyBufferFailsTheFirstWriteWithWindowEmpty) {
  context_->MemoryCapacity = 0;
  context_->DestinationCallback = MemoryDestinationCallback;
  const uint8_t byte = 0xFF;
  EXPECT_EQ(WriteOutputBytes(context_, &byte, 1), kCodecWindowEmpty);
}

TEST_F(MemoryDestination, ThePayloadRangeIsTransformedExactlyOnce) {
  // Bytes 5..12 of the stream are in the range; the stream commits 0..8, then
  // goes back to 3 and commits 3..16 again over the same bytes.
  context_->PayloadRangeStart = 5;
  context_->PayloadRangeLength = 8;
  uint8_t* window = nullptr;
  int32_t count = 0;
  ASSERT_EQ(MemoryDestinationCallback(context_, &window, kNoPosition, &count, 0), kCodecOk);
  count = 8;
  ASSERT_EQ(MemoryDestinationCallback(context_, &window, kNoPosition, &count, 0), kCodecOk);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer_[i] != 0, i >= 5) << i;
  const uint8_t mask = buffer_[5];
  EXPECT_NE(mask, 0);
  // The transform is its own inverse.
  uint8_t copy[16] = {};
  ApplyPayloadTransform(copy, 16, 0, 5, 8);
  ApplyPayloadTransform(copy, 16, 0, 5, 8);
  for (uint8_t b : copy) EXPECT_EQ(b, 0);
  // No upper bound when the length is all ones.
  ApplyPayloadTransform(copy, 16, 100, 0, kPayloadRangeNone);
  for (uint8_t b : copy) EXPECT_EQ(b, mask);
}

// --- Driver states ---------------------------------------------------------------

// Settings as the compress entry makes them for other inputs and layouts.
void UsePackedYUV(CodecContext* c, int32_t pixelFormat) {
  c->PixelFormatIndex = pixelFormat;
  for (int i = 0; i < 4; ++i) c->ComponentBits[i] = c->ExtraBits[i] = 0;
  c->ComponentBits[0] = 16;
}

void UseSampling(CodecContext* c, int32_t layout, int32_t components) {
  c->SamplingLayoutIndex = layout;
  c->ComponentCount = components;
  for (int i = 0; i < 4; ++i) c->HSampling[i] = c->VSampling[i] = i < components ? 1 : 0;
}

class DriverStates : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(kLayout420); }
  // A fresh context with the defaults of `layout` and this fixture's frame.
  void Prepare(int32_t layout) {
    context_ = AllocCodecContext();
    ASSERT_NE(context_, nullptr);
    SetCodecDefaults(context_, layout);
    context_->Width = 16;
    context_->Height = 16;
    context_->QualityFactor = 40;
    context_->OutputKind = 1;
    context_->CodecFlags |= kFlagNoDHT;
    context_->DensityUnit = 1;
    context_->BufferBytes = INT_MAX;
    context_->PayloadRangeStart = kPayloadRangeNone;
    context_->AVI1SegmentOffset = kNoPosition;
    context_->DestinationCallback = MemoryDestinationCallback;
    context_->MemoryBuffer = out_;
    context_->MemoryCapacity = sizeof(out_);
    memset(pixels_, 0x80, sizeof(pixels_));
    for (int r = 0; r < 16; ++r) rows_[r] = pixels_ + r * 48;
  }
  void TearDown() override {
    FreeCodecContext(context_);
    FreeRawBlock(context_);
  }
  CodecContext* context_ = nullptr;
  uint8_t out_[4096];
  uint8_t pixels_[16 * 48];
  const uint8_t* rows_[16];
};

TEST_F(DriverStates, RowLoopOnlyBetweenStartAndEnd) {
  int32_t rect[4] = {0, 0, 16, 16};
  EXPECT_EQ(CompressRows(context_, rows_, rect), kCodecNotStarted);
  ASSERT_EQ(StartCompress(context_), kCodecOk);
  EXPECT_EQ(StartCompress(context_), kCodecWrongState);
  rect[2] = context_->BufferWidth;
  rect[3] = context_->BufferHeight;
  ASSERT_EQ(CompressRows(context_, rows_, rect), kCodecOk);
  EXPECT_GE(rect[0], rect[2]);  // one call codes the whole one-band image
  EXPECT_EQ(CompressRows(context_, rows_, rect), kCodecNotStarted);
}

TEST_F(DriverStates, StartRefusals) {
  struct Case { const char* what; void (*change)(CodecContext*); CodecStatus expected; };
  const Case cases[] = {
      {"no destination", [](CodecContext* c) { c->DestinationCallback = nullptr; }, kCodecNoStreamCallback},
      {"pixel format 12", [](CodecContext* c) { c->PixelFormatIndex = 12; }, kCodecBadPixelFormat},
      {"pixel format 11", [](CodecContext* c) { c->PixelFormatIndex = 11; }, kCodecNoPixelFormat},
      {"no pixel bits", [](CodecContext* c) { for (int i = 0; i < 4; ++i) c->ComponentBits[i] = 0; }, kCodecNoPixelFormat},
      {"output kind 2", [](CodecContext* c) { c->OutputKind = 2; }, kCodecNotRecognised},
      // The container has image types for gray and the three YCbCr layouts only.
      {"container of untransformed RGB",
       [](CodecContext* c) {
         c->OutputKind = 0;
         c->SamplingLayoutIndex = kLayoutRGB;
       },
       kCodecUnknownLayout},
      {"progressive into the container", [](CodecContext* c) { c->OutputKind = 0; c->CodecFlags |= kFlagProgressive; },
       kCodecNotRecognised},
      {"a statistics pass", [](CodecContext* c) { c->CodecFlags2 |= kFlag2StatisticsPass; }, kCodecStatisticsUnavailable},
      {"lossless", [](CodecContext* c) { c->CodecFlags |= kFlagLossless; }, kCodecUnknownLayout},
      {"zero width", [](CodecContext* c) { c->Width = 0; }, kCodecZeroImageSize},
      {"factor 256", [](CodecContext* c) { c->QualityFactor = 256; }, kCodecQuantFactorRange},
      // The frame's DRI field holds 16 bits, and the coders count down from it.
      {"restart interval -1", [](CodecContext* c) { c->RestartInterval = -1; }, kCodecBadArgument},
      {"restart interval 65536", [](CodecContext* c) { c->RestartInterval = 65536; }, kCodecBadArgument},
      {"progressive, restart interval INT_MIN",
       [](CodecContext* c) {
         c->CodecFlags |= kFlagProgressive;
         c->RestartInterval = INT32_MIN;
       },
       kCodecBadArgument},
      // Packed YUV has converters into YCbCr with the standard transform only.
      {"YUY2, alternative transform",
       [](CodecContext* c) {
         UsePackedYUV(c, kPixelFormatYUY2);
         c->CodecFlags |= kFlagAltColourTransform;
       },
       kCodecUnsupportedBitDepth},
      {"UYVY, untransformed RGB",
       [](CodecContext* c) {
         UsePackedYUV(c, kPixelFormatUYVY);
         UseSampling(c, kLayoutRGB, 3);
         c->CodecFlags |= kFlagUntransformedRGB;
       },
       kCodecUnsupportedBitDepth},
      {"YUY2 into gray",
       [](CodecContext* c) {
         UsePackedYUV(c, kPixelFormatYUY2);
         UseSampling(c, kLayoutGray, 1);
       },
       kCodecUnsupportedBitDepth},
      // 12-bit gray is coded only losslessly, as the compress entry has it.
      {"12-bit gray lossy",
       [](CodecContext* c) {
         UseSampling(c, kLayoutGray, 1);
         c->PixelFormatIndex = 0;
         for (int i = 0; i < 4; ++i) c->ComponentBits[i] = 0;
         c->ComponentBits[0] = 12;
       },
       kCodecUnsupportedBitDepth},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.change(context_);
    EXPECT_EQ(StartCompress(context_), c.expected) << c.what;
    EXPECT_EQ(context_->CodecState, kCodecIdle) << c.what;
    EXPECT_EQ(context_->MemoryHighWater, 0u) << c.what << ": nothing may be written";
  }
}

// A frame header carries 16-bit sizes. Larger ones are refused before any
// size is computed from them (a width of 100,000,000 overflows one MCU row's
// coefficient bytes) and before anything is allocated.
TEST_F(DriverStates, SizesAFrameHeaderCannotCarryAreRefusedFirst) {
  struct Case { int32_t width, height; CodecStatus expected; };
  const Case cases[] = {
      {100000000, 16, kCodecBadArgument}, {16, 100000000, kCodecBadArgument}, {65536, 16, kCodecBadArgument},
      {16, 65536, kCodecBadArgument},     {INT_MAX, INT_MAX, kCodecBadArgument}, {65535, 16, kCodecOk},
      {16, 65535, kCodecOk},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    context_->Width = c.width;
    context_->Height = c.height;
    CountingHeap heap;
    EXPECT_EQ(StartCompress(context_), c.expected) << c.width << "x" << c.height;
    if (c.expected != kCodecOk) {
      EXPECT_EQ(heap.Allocations(), 0u) << c.width << "x" << c.height;
      EXPECT_EQ(context_->MemoryHighWater, 0u) << c.width << "x" << c.height;
    }
    // What the start allocated goes back to the heap that holds it.
    FreeCodecContext(context_);
  }
}

TEST_F(DriverStates, AnOutputFailureInTheRowsResetsTheState) {
  context_->MemoryCapacity = 300;  // the header fits, the image does not
  std::vector<uint8_t> noisy(sizeof(pixels_));
  uint32_t x = 1;
  for (uint8_t& b : noisy) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (int r = 0; r < 16; ++r) rows_[r] = noisy.data() + r * 48;
  ASSERT_EQ(StartCompress(context_), kCodecOk);
  int32_t rect[4] = {0, 0, context_->BufferWidth, context_->BufferHeight};
  EXPECT_EQ(CompressRows(context_, rows_, rect), kCodecWindowEmpty);
  EXPECT_EQ(context_->CodecState, kCodecIdle);
}

// The frame header carries 8-bit quantisation values, so a scaled value above
// 255 must also quantise as 255: otherwise the decoder, multiplying by what the
// header says, weakens those coefficients. Annex K bases at factor 255 reach
// 617; the stream must equal one made from bases already capped at 255.
TEST_F(DriverStates, ScaledValuesAbove255QuantiseAsTheHeaderSays) {
  // A one-pixel checkerboard puts its energy in the highest frequencies.
  std::vector<uint8_t> noisy(sizeof(pixels_));
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 48; ++c) noisy[r * 48 + c] = ((r + c / 3) & 1) ? 255 : 0;
  auto encode = [&](const int32_t* luma, const int32_t* chroma, int32_t factor) {
    TearDown();
    SetUp();
    for (int r = 0; r < 16; ++r) rows_[r] = noisy.data() + r * 48;
    context_->QualityFactor = factor;
    context_->QuantTableRef[0] = luma;
    context_->QuantTableRef[1] = chroma;
    context_->QuantTableRef[2] = chroma;
    EXPECT_EQ(StartCompress(context_), kCodecOk);
    int32_t rect[4] = {0, 0, context_->BufferWidth, context_->BufferHeight};
    EXPECT_EQ(CompressRows(context_, rows_, rect), kCodecOk);
    return std::vector<uint8_t>(out_, out_ + context_->MemoryHighWater);
  };
  int32_t cappedLuma[64], cappedChroma[64];
  bool anyAbove = false;
  for (int i = 0; i < 64; ++i) {
    const int32_t l = AnnexKLuminanceQuant[i] * 255 / 50, c = AnnexKChrominanceQuant[i] * 255 / 50;
    anyAbove = anyAbove || l > 255 || c > 255;
    cappedLuma[i] = l > 255 ? 255 : l;
    cappedChroma[i] = c > 255 ? 255 : c;
  }
  ASSERT_TRUE(anyAbove);
  const std::vector<uint8_t> scaled = encode(AnnexKLuminanceQuant, AnnexKChrominanceQuant, 255);
  const std::vector<uint8_t> capped = encode(cappedLuma, cappedChroma, 50);
  ASSERT_FALSE(scaled.empty());
  EXPECT_EQ(scaled, capped);
}

// A progressive image is one stream written once all its rows are in the
// coefficient store: its bands write nothing, and its frame is the image's.
TEST_F(DriverStates, AProgressiveImageWritesNothingUntilItsLastRows) {
  using testframes::ParseMarkers;
  using testframes::Segment;
  TearDown();
  Prepare(kLayoutGray);
  context_->CodecFlags |= kFlagProgressive;
  context_->ScanCountRequest = 5;
  context_->BandHeight = 8;
  context_->BufferWidth = 16;  // the caller hands over one band at a time
  context_->BufferHeight = 8;
  ASSERT_EQ(StartCompress(context_), kCodecOk);
  EXPECT_EQ(context_->MemoryHighWater, 0u);
  int32_t rect[4] = {0, 0, context_->BufferWidth, context_->BufferHeight};
  int calls = 0;
  for (;;) {
    ASSERT_EQ(CompressRows(context_, rows_ + rect[1], rect), kCodecOk);
    ++calls;
    if (rect[0] >= rect[2]) break;
    EXPECT_EQ(context_->MemoryHighWater, 0u) << "after band " << calls;
  }
  EXPECT_EQ(calls, 2);
  const std::vector<uint8_t> stream(out_, out_ + context_->MemoryHighWater);
  int frames = 0, images = 0;
  for (const Segment& s : ParseMarkers(stream)) {
    images += s.marker == 0xD8;
    if (s.marker != 0xC2) continue;
    ++frames;
    EXPECT_EQ((s.body[1] << 8) | s.body[2], 16) << "the image's height, not the band's";
  }
  EXPECT_EQ(images, 1);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(stream.back(), 0xD9);
}

// Of the four-component scripts, the six-scan one refines a DC scan that
// was coded at full precision: refused before anything is written.
TEST_F(DriverStates, AScriptThatRefinesAFullPrecisionScanIsRefused) {
  for (int32_t scans = 5; scans <= 7; ++scans) {
    TearDown();
    Prepare(kLayoutFourComponent);
    context_->CodecFlags |= kFlagProgressive;
    context_->ScanCountRequest = scans;
    EXPECT_EQ(StartCompress(context_), scans == 6 ? kCodecBadArgument : kCodecOk) << scans;
    EXPECT_EQ(context_->MemoryHighWater, 0u);
  }
}

}  // namespace
