/*
 * Exercises the codec context from allocation through defaults, layout and MCU resolution and
 * table sharing to teardown and band start. Most tests make a ContextHolder, load defaults with
 * SetCodecDefaults, overwrite a few fields and compare the returned status and the fields that
 * changed. Many keep inputs and expected results together in a case table, one row a case. The
 * teardown tests use the counting heap fixture and free the context by hand, so that they can look
 * at the heap between the steps. A status of 0 is success and the negative numbers are errors.
 */
#include "codec/codec_context.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "codec/codec_heap.h"
#include "codec/output_stream.h"
#include "codec/standard_tables.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

// The test framework builds a new fixture object for each test, so each one starts with a newly
// constructed heap_.
class CountingHeapTest : public ::testing::Test {
 protected:
  CountingHeap heap_;
};

// Owns one context and frees it even when an ASSERT leaves the test early. The order matters:
// FreeCodecContext releases the blocks that the record points to and leaves the record itself,
// which FreeRawBlock then releases. A copied holder would free the same context twice.
struct ContextHolder {
  CodecContext* c = AllocCodecContext();
  ~ContextHolder() {
    if (c) {
      FreeCodecContext(c);
      FreeRawBlock(c);
    }
  }
};

TEST(CodecContextAlloc, RecordIsZeroedAlignedAndKeepsItsBlock) {
  // Each round frees its context before the next one allocates, so later rounds may be handed
  // memory that was already used, where missing zeroing or alignment could show.
  for (int round = 0; round < 8; ++round) {
    ContextHolder h;
    ASSERT_NE(h.c, nullptr);
    const uintptr_t record = reinterpret_cast<uintptr_t>(h.c);
    const uintptr_t block = reinterpret_cast<uintptr_t>(h.c->RawBlock);
    // The record starts at a multiple of 32 inside a possibly less aligned block, so the gap
    // before it is 0 to 31 bytes. A block at 16 past such a multiple would put the record 16 bytes
    // in.
    EXPECT_EQ(record % 32, 0u);
    EXPECT_LE(block, record);
    EXPECT_LT(record - block, 32u);
    // Every byte except RawBlock itself is zero.
    void* raw = h.c->RawBlock;
    // RawBlock is taken out so that the count covers the whole record. It must be back before the
    // holder's destructor runs, which needs it to free the block.
    h.c->RawBlock = nullptr;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(h.c);
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof(CodecContext); ++i) nonzero += bytes[i] != 0;
    h.c->RawBlock = raw;
    EXPECT_EQ(nonzero, 0u);
  }
}

TEST(CodecContextAlloc, ExhaustedHeapGivesNull) {
  struct Empty {
    static void* Allocate(size_t) { return nullptr; }
    static void Release(void*) {}
  };
  const CodecHeapHooks hooks = {Empty::Allocate, Empty::Release};
  const CodecHeapHooks old = SetCodecHeapHooks(&hooks);
  // An EXPECT, not an ASSERT: leaving the test here would skip the next line and keep the empty
  // heap installed for later tests.
  EXPECT_EQ(AllocCodecContext(), nullptr);
  SetCodecHeapHooks(&old);
}

// --- Defaults ---------------------------------------------------------------

struct DefaultsCase {
  int32_t layout;
  // Equals layout where the layout has defaults of its own; otherwise it is 1, as in the row that
  // asks for 8.
  int32_t storedLayout;
  int32_t pixelFormat;
  int32_t components;
  int32_t h[4], v[4];
  int32_t bits[4], extra[4];
};

// Entries past the component count are expected to be 0. Layout 4 is special: it has three
// components of 8 bits, yet its sampling factors stay 0. The rows for -1 and INT_MIN show that a
// negative layout falls back to 1 like the unknown positive ones.
const DefaultsCase kDefaultsCases[] = {
    {0, 0, 0, 1, {1, 0, 0, 0}, {1, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}},
    {1, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {2, 2, 2, 3, {1, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {3, 3, 2, 3, {2, 1, 1, 0}, {2, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {4, 4, 2, 3, {0, 0, 0, 0}, {0, 0, 0, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {6, 6, 8, 3, {1, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {7, 7, 5, 4, {1, 1, 1, 1}, {1, 1, 1, 1}, {8, 8, 8, 8}, {0, 0, 0, 0}},
    {9, 9, 0, 1, {1, 0, 0, 0}, {1, 0, 0, 0}, {8, 0, 0, 0}, {0, 0, 0, 0}},
    {10, 10, 6, 1, {1, 0, 0, 0}, {1, 0, 0, 0}, {12, 0, 0, 0}, {0, 0, 0, 0}},
    {11, 11, 7, 1, {1, 0, 0, 0}, {1, 0, 0, 0}, {16, 0, 0, 0}, {0, 0, 0, 0}},
    {12, 12, 8, 3, {1, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {15, 15, 5, 4, {2, 1, 1, 2}, {2, 1, 1, 2}, {8, 8, 8, 8}, {0, 0, 0, 0}},
    {16, 16, 5, 4, {2, 1, 1, 2}, {1, 1, 1, 1}, {8, 8, 8, 8}, {0, 0, 0, 0}},
    // Layouts without a default set of their own behave as 4:2:2.
    {8, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {13, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {14, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {17, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {-1, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
    {INT_MIN, 1, 2, 3, {2, 1, 1, 0}, {1, 1, 1, 0}, {8, 8, 8, 0}, {0, 0, 0, 0}},
};

// Each row starts from a freshly zeroed record, so an expected 0 holds whether the defaults wrote
// it or left the field alone.
TEST(SetCodecDefaults, LayoutDecidesFormatComponentsAndFactors) {
  for (const DefaultsCase& k : kDefaultsCases) {
    SCOPED_TRACE(k.layout);
    ContextHolder h;
    SetCodecDefaults(h.c, k.layout);
    EXPECT_EQ(h.c->SamplingLayoutIndex, k.storedLayout);
    EXPECT_EQ(h.c->PixelFormatIndex, k.pixelFormat);
    EXPECT_EQ(h.c->ComponentCount, k.components);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(h.c->HSampling[i], k.h[i]) << i;
      EXPECT_EQ(h.c->VSampling[i], k.v[i]) << i;
      EXPECT_EQ(h.c->ComponentBits[i], k.bits[i]) << i;
      EXPECT_EQ(h.c->ExtraBits[i], k.extra[i]) << i;
    }
  }
}

TEST(SetCodecDefaults, ScalarSettingsTablesAndBlockPointers) {
  ContextHolder h;
  CodecContext* c = h.c;
  c->CodecFlags2 = 0xFFFF000Fu;  // low four bits cleared, the others kept
  c->CodecFlags = 0x800;
  static const int32_t custom[64] = {1};
  c->QuantTableRef[1] = custom;  // caller's references survive the defaults
  SetCodecDefaults(c, 2);

  EXPECT_EQ(c->BandWidth, INT_MAX);
  EXPECT_EQ(c->BandHeight, INT_MAX);
  EXPECT_EQ(c->Precision, 8);
  EXPECT_EQ(c->CodecFlags, 0u);
  // Besides losing its low four bits, the word gains bit 0x10: 0xFFFF000F becomes 0xFFFF0000, then
  // 0xFFFF0010. CodecFlags, by contrast, is wiped completely.
  EXPECT_EQ(c->CodecFlags2, 0xFFFF0010u);
  EXPECT_EQ(c->QualityFactor, 25);
  EXPECT_EQ(c->QuantTableRef[1], custom);
  EXPECT_EQ(c->PassStart, 1);
  EXPECT_EQ(c->DecodeRegion[0], 0);
  EXPECT_EQ(c->DecodeRegion[1], 0);
  EXPECT_EQ(c->DecodeRegion[2], INT_MAX);
  EXPECT_EQ(c->DecodeRegion[3], INT_MAX);
  EXPECT_EQ(c->MarkerSearchLimit, 4000);
  EXPECT_EQ(c->ContainerOption, 1);
  EXPECT_EQ(c->ScanCountRequest, 1);
  EXPECT_EQ(c->DecoderOutputWords[0], 7);
  EXPECT_EQ(c->DecoderOutputWords[1], 1);
  EXPECT_EQ(c->ThreadedDecoderWord, -1);
  EXPECT_EQ(c->SegmentScratch[0], 0xFF);
  EXPECT_EQ(c->CurrentScan, 0);

  // The context gets its own copy of the process-wide layout table, so that a decoder can change a
  // slot without affecting other contexts.
  EXPECT_EQ(0, std::memcmp(c->LayoutCopy, SamplingLayoutTable, sizeof c->LayoutCopy));
  // Largest table of each class: 64 quantisation entries of 4 bytes make 256, 16 counts and 17 DC
  // symbols make 33, 16 counts and 256 AC symbols make 272.
  const int32_t sizes[3] = {256, 33, 272};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(c->TableSlots[k].SourceCount, 0);
    EXPECT_EQ(c->TableSlots[k].TableSize, sizes[k]);
  }
  // 32 consecutive 128-byte buffers inside the record.
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(c);
  const uint8_t* end = begin + sizeof(CodecContext);
  // The buffers take 32 * 128 = 4096 bytes. Checking both ends of each one shows that the pointers
  // refer to this record and do not run past it.
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(c->PaddedRowPointers[i], c->PaddedRowPointers[0] + 128 * i);
    EXPECT_GE(c->PaddedRowPointers[i], begin);
    EXPECT_LE(c->PaddedRowPointers[i] + 128, end);
  }
}

// Starting from layout 0, which has one component, makes the change visible: three components and
// a first horizontal factor of 2 can only come from the defaults of layout 1. The marked slot of
// LayoutCopy must survive, as the reset clears settings but not the layout tables.
TEST(SetCodecDefaults, ResetSettingsUsesLayoutOneAndLeavesTables) {
  ContextHolder h;
  CodecContext* c = h.c;
  SetCodecDefaults(c, 0);
  c->LayoutCopy[13].MCUWidth = 99;  // a decoder's custom slot
  c->Width = 640;
  c->QualityFactor = 80;
  EXPECT_EQ(ResetCodecSettings(c), 0);
  EXPECT_EQ(c->Width, 0);
  EXPECT_EQ(c->QualityFactor, 25);
  EXPECT_EQ(c->SamplingLayoutIndex, 1);
  EXPECT_EQ(c->ComponentCount, 3);
  EXPECT_EQ(c->HSampling[0], 2);
  EXPECT_EQ(c->LayoutCopy[13].MCUWidth, 99);
}

// --- MCU size -----------------------------------------------------------------

struct MCUCase {
  const char* name;
  int32_t layout;
  uint32_t flags;
  int32_t h[4], v[4];
  CodecStatus status;
  // Compared only when the status is 0, so the zeros in the error rows are placeholders.
  int32_t width, height;
};

// The MCU is 8 times the largest factor in each direction, so a factor of 3 across gives 24.
// Factors must be 1 to 4, one component must have both largest factors, and each component's
// factors must divide them. With 2 x 1 and 1 x 2 the largest are 2 x 2, which no component has, so
// the result is -48. Flag 0x800 (lossless) skips all this and gives 1 x 1.
const MCUCase kMCUCases[] = {
    {"4:4:4", 2, 0, {1, 1, 1}, {1, 1, 1}, 0, 8, 8},
    {"4:2:0", 3, 0, {2, 1, 1}, {2, 1, 1}, 0, 16, 16},
    {"4:2:2", 1, 0, {2, 1, 1}, {1, 1, 1}, 0, 16, 8},
    {"three wide", 2, 0, {3, 1, 1}, {1, 1, 1}, 0, 24, 8},
    {"lossless ignores factors", 2, 0x800, {5, 0, 0}, {0, 0, 0}, 0, 1, 1},
    {"factor 5", 2, 0, {5, 1, 1}, {1, 1, 1}, -48, 0, 0},
    {"factor 0", 2, 0, {1, 0, 1}, {1, 1, 1}, -48, 0, 0},
    {"no component spans the MCU", 2, 0, {2, 1, 1}, {1, 2, 1}, -48, 0, 0},
    {"3 across over 2", 2, 0, {3, 2, 1}, {1, 1, 1}, -48, 0, 0},
    {"4 down over 3", 7, 0, {1, 1, 1, 1}, {4, 3, 1, 2}, -48, 0, 0},
    {"4 across over 2 and 1", 7, 0, {4, 2, 1, 4}, {2, 1, 1, 2}, 0, 32, 16},
    {"four of 4 x 4 is 64 blocks", 7, 0, {4, 4, 4, 4}, {4, 4, 4, 4}, 0, 32, 32},
    {"gray looks at one component", 0, 0, {2, 7, 7, 7}, {1, 0, 0, 0}, 0, 16, 8},
    {"layout 17", 17, 0, {1, 1, 1}, {1, 1, 1}, -38, 0, 0},
    {"negative layout", -1, 0, {1, 1, 1}, {1, 1, 1}, -38, 0, 0},
};

TEST(ComputeMCUSize, FactorsAndErrors) {
  for (const MCUCase& k : kMCUCases) {
    SCOPED_TRACE(k.name);
    ContextHolder h;
    SetCodecDefaults(h.c, 2);
    // Written straight into the field, because SetCodecDefaults would turn 17 and -1 into layout 1
    // and the -38 rows could not be reached.
    h.c->SamplingLayoutIndex = k.layout;
    h.c->CodecFlags = k.flags;
    std::memcpy(h.c->HSampling, k.h, sizeof k.h);
    std::memcpy(h.c->VSampling, k.v, sizeof k.v);
    int32_t w = 0, hgt = 0;
    EXPECT_EQ(ComputeMCUSize(h.c, &w, &hgt), k.status);
    if (k.status == 0) {
      EXPECT_EQ(w, k.width);
      EXPECT_EQ(hgt, k.height);
    }
  }
}

// --- Layout resolution --------------------------------------------------------

struct ResolveCase {
  const char* name;
  int32_t pixelFormat;  // in
  int32_t bits[8];
  // Four horizontal factors followed by four vertical ones: {2, 1, 1, 0, 1, 1, 1, 0} is 4:2:2.
  int32_t factors[8];
  uint32_t flags;
  CodecStatus status;
  // A layout of -1 means that the call left the variable as the test set it.
  int32_t expectFormat, expectLayout;
};

// The pixel format is settled before the layout, which shows in the error rows: without a matching
// format (-41) both stay unchanged, while unknown factors (-48) leave format 2 already stored.
// Formats 9 and 10 are kept as given and only their layout is searched. Flag 0x8000 moves the same
// 4:4:4 factors from layout 2 to layout 6, and flag 0x800 returns before looking at bits or
// factors.
const ResolveCase kEncoderCases[] = {
    {"BGR 4:4:4", 0, {8, 8, 8, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 1, 0}, 0, 0, 2, 2},
    {"BGRx finds format 3", 0, {8, 8, 8, 0, 0, 0, 8, 0}, {2, 1, 1, 0, 2, 1, 1, 0}, 0, 0, 3, 3},
    {"first match wins: 16-bit is format 1", 0, {16, 0, 0, 0, 0, 0, 0, 0},
     {1, 0, 0, 0, 1, 0, 0, 0}, 0, 0, 1, 0},
    {"YUY2 kept whatever the bits", 9, {8, 8, 0, 0, 0, 0, 0, 0}, {2, 1, 1, 0, 1, 1, 1, 0}, 0, 0,
     9, 1},
    {"UYVY kept", 10, {16, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 1, 0, 2, 1, 1, 0}, 0, 0, 10, 3},
    {"no pixel format", 0, {8, 8, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 1, 1, 1, 0}, 0, -41, 0, -1},
    {"unknown factors", 0, {8, 8, 8, 0, 0, 0, 0, 0}, {3, 1, 1, 0, 1, 1, 1, 0}, 0, -48, 2, -1},
    {"12-bit gray is layout 8", 0, {12, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}, 0, 0,
     6, 8},
    {"4:4:4 untransformed RGB is layout 6", 0, {8, 8, 8, 0, 0, 0, 0, 0},
     {1, 1, 1, 0, 1, 1, 1, 0}, 0x8000, 0, 2, 6},
    {"lossless returns at once", 4, {8, 8, 0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 9, 9, 9, 9}, 0x800, 0,
     4, -1},
};

TEST(ResolveLayout, EncoderSearchesFormatsAndLayoutsInOrder) {
  for (const ResolveCase& k : kEncoderCases) {
    SCOPED_TRACE(k.name);
    ContextHolder h;
    SetCodecDefaults(h.c, 2);
    int32_t format = k.pixelFormat;
    int32_t layout = -1;
    int32_t code = 0;
    // The component count passed is 3 in all rows, the gray ones included; those still reach
    // layouts 0 and 8.
    EXPECT_EQ(ResolveLayout(kDirectionEncode, h.c, &format, k.bits, &layout, k.factors, &code, 3,
                            k.flags),
              k.status);
    EXPECT_EQ(format, k.expectFormat);
    EXPECT_EQ(layout, k.expectLayout);
  }
}

TEST(ResolveLayout, DecoderKeepsCustomFactorsInItsOwnContext) {
  ContextHolder a, b;
  SetCodecDefaults(a.c, 2);
  SetCodecDefaults(b.c, 2);
  // Read before the call, so that the process-wide table can be compared afterwards.
  const int32_t before = LayoutTableSets[7].ComponentCount;
  const int32_t bits[8] = {};
  // Four components at 2x2, 1x1, 1x1 and 2x1. Neither four-component default with a 2 across fits,
  // since layout 15 has 2x2 last and layout 16 has 2x1 first, so the factors are stored in slot 7
  // of this context. The largest factors are 2 and 2, hence the 16 x 16 MCU.
  const int32_t factors[8] = {2, 1, 1, 2, 2, 1, 1, 1};
  int32_t format = 0, layout = -1, code = 0;
  ASSERT_EQ(ResolveLayout(kDirectionDecode, a.c, &format, bits, &layout, factors, &code, 4, 0), 0);
  EXPECT_EQ(layout, 7);
  // The code went in as 0, no choice, and comes back as 3.
  EXPECT_EQ(code, 3);
  EXPECT_EQ(a.c->LayoutCopy[7].HFactors[0], 2);
  EXPECT_EQ(a.c->LayoutCopy[7].HFactors[3], 2);
  EXPECT_EQ(a.c->LayoutCopy[7].VFactors[3], 1);
  EXPECT_EQ(a.c->LayoutCopy[7].MCUWidth, 16);
  EXPECT_EQ(a.c->LayoutCopy[7].MCUHeight, 16);
  EXPECT_EQ(a.c->LayoutComponentCounts[7], 4);
  // Neither the other context nor the process-wide tables saw the change.
  EXPECT_EQ(b.c->LayoutCopy[7].HFactors[0], 1);
  EXPECT_EQ(SamplingLayoutTable[7].HFactors[0], 1);
  EXPECT_EQ(LayoutTableSets[7].ComponentCount, before);

  // The same factors now match slot 7 of this context by search; its MCU size
  // follows the stored factors.
  int32_t w = 0, hgt = 0;
  a.c->SamplingLayoutIndex = layout;
  // The first half of factors is horizontal and the second vertical, so the second copy starts at
  // entry 4.
  std::memcpy(a.c->HSampling, factors, sizeof a.c->HSampling);
  std::memcpy(a.c->VSampling, factors + 4, sizeof a.c->VSampling);
  EXPECT_EQ(ComputeMCUSize(a.c, &w, &hgt), 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(hgt, 16);
}

TEST(ResolveLayout, DecoderPixelCodesAndLosslessLayouts) {
  struct Case {
    int32_t precision, components, code;
    uint32_t flags;
    int32_t expectCode, expectFormat, expectLayout;
  };
  // In the lossless rows (0x800) precision and component count pick the layout: gray of 8, 12 and
  // 16 bits gives 9, 10 and 11, and three components give 12. Bit 0x8000000 moves 12-bit gray to
  // the 16-bit choice, layout 11 with code 2 instead of code 11.
  const Case cases[] = {
      {8, 1, 0, 0x800, 1, 0, 9},
      {12, 1, 0, 0x800, 11, 6, 10},
      {12, 1, 0, 0x800 | 0x8000000, 2, 7, 11},
      {16, 1, 0, 0x800, 2, 7, 11},
      {8, 3, 0, 0x800, 3, 8, 12},
      {8, 3, 0, 0, 3, -5, 2},   // 4:4:4 lossy: format untouched
      {8, 3, 6, 0, 3, -5, 2},   // code 6 is not a pixel code: chroma present gives 3
  };
  for (const Case& k : cases) {
    ContextHolder h;
    SetCodecDefaults(h.c, 2);
    h.c->Precision = k.precision;
    const int32_t bits[8] = {};
    // Components that are absent get factor 0, so a gray case passes {1, 0, 0, 0, 1, 0, 0, 0}.
    const int32_t factors[8] = {1, k.components > 1 ? 1 : 0, k.components > 1 ? 1 : 0, 0,
                                1, k.components > 1 ? 1 : 0, k.components > 1 ? 1 : 0, 0};
    // The -5 is a marker: if it is still there after the call, the format was not touched.
    int32_t format = -5, layout = -1, code = k.code;
    EXPECT_EQ(ResolveLayout(kDirectionDecode, h.c, &format, bits, &layout, factors, &code,
                            k.components, k.flags),
              0);
    EXPECT_EQ(code, k.expectCode) << k.precision << " " << k.components;
    EXPECT_EQ(format, k.expectFormat) << k.precision << " " << k.components;
    EXPECT_EQ(layout, k.expectLayout) << k.precision << " " << k.components;
  }
}

// A pixel code that the layout's converter from blocks would not write (the
// fixed converters would write RGB555 words, the gray one three bytes, the
// four-component ones three or four bytes a pixel) is refused, whichever
// four-component order and transform the later start steps settle.
TEST(ResolveLayout, DecoderRefusesPixelCodesNoConverterWrites) {
  struct Case {
    const char* name;
    int32_t precision, components;
    int32_t factors[8];
    uint32_t flags;
    // Goes into DecoderAlphaOutput. With 1, the three-byte code 3 is refused for four components
    // and code 4 is accepted; with 0, code 3 passes.
    int32_t alpha, code;
    CodecStatus status;
  };
  // The same code can pass or fail depending on the layout: 11 is accepted for 12-bit gray but
  // gives -40 for 8-bit gray and for 4:2:0. The lossless row accepts 11 even at 8 bits, because
  // the check concerns converters from blocks.
  const Case cases[] = {
      {"8-bit gray, 12-bit pairs", 8, 1, {1, 0, 0, 0, 1, 0, 0, 0}, 0, 0, 11, -40},
      {"8-bit gray, nibbles", 8, 1, {1, 0, 0, 0, 1, 0, 0, 0}, 0, 0, 10, 0},
      {"12-bit gray, 12-bit pairs", 12, 1, {1, 0, 0, 0, 1, 0, 0, 0}, 0, 0, 11, 0},
      {"4:2:0, 12-bit pairs", 8, 3, {2, 1, 1, 0, 2, 1, 1, 0}, 0, 0, 11, -40},
      {"4:2:0 alternative transform, 12-bit pairs", 8, 3, {2, 1, 1, 0, 2, 1, 1, 0}, 0x20, 0, 11, -40},
      {"4:2:2, RGB555", 8, 3, {2, 1, 1, 0, 1, 1, 1, 0}, 0, 0, 2, 0},
      {"custom factors, 12-bit pairs", 12, 3, {3, 1, 1, 0, 1, 1, 1, 0}, 0, 0, 11, -40},
      {"custom factors, palette", 8, 3, {3, 1, 1, 0, 1, 1, 1, 0}, 0, 0, 1, 0},
      {"four components, palette", 8, 4, {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 1, -40},
      {"four components, BGR", 8, 4, {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 3, 0},
      {"four components, BGRx", 8, 4, {2, 1, 1, 2, 2, 1, 1, 2}, 0, 0, 4, 0},
      {"four channels, BGR", 8, 4, {1, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 3, -40},
      {"four channels", 8, 4, {1, 1, 1, 1, 1, 1, 1, 1}, 0, 1, 4, 0},
      {"untransformed RGB, RGB555", 8, 3, {1, 1, 1, 0, 1, 1, 1, 0}, 0x8000, 0, 2, 0},
      {"lossless has no converter", 8, 1, {1, 0, 0, 0, 1, 0, 0, 0}, 0x800, 0, 11, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ContextHolder h;
    SetCodecDefaults(h.c, 2);
    h.c->Precision = k.precision;
    h.c->DecoderAlphaOutput = k.alpha;
    const int32_t bits[8] = {};
    int32_t format = 0, layout = -1, code = k.code;
    EXPECT_EQ(ResolveLayout(kDirectionDecode, h.c, &format, bits, &layout, k.factors, &code, k.components,
                            k.flags),
              k.status);
    // Holds in refused rows too: a code that the caller chose is accepted or rejected, not
    // replaced.
    EXPECT_EQ(code, k.code);
  }
}

TEST(SetupComponentGeometry, WorkingCopiesOfTheResolvedLayout) {
  struct Case {
    int32_t layout;
    int32_t pixelFormat;
    int32_t bits[8];
    int32_t expectCode, mcuW, mcuH, lineBytes, blocks0;
  };
  // lineBytes is the MCU width times the bytes a pixel takes: 8 * 3 = 24, 16 * 4 = 64, 16 * 2 =
  // 32, and 8 / 2 = 4 for the nibble format. blocks0 is the product of the first component's
  // factors, so 4:2:0 gives 2 * 2 = 4 and 4:2:2 gives 2 * 1 = 2.
  const Case cases[] = {
      {2, 0, {8, 8, 8, 0, 0, 0, 0, 0}, 3, 8, 8, 24, 1},
      {3, 0, {8, 8, 8, 0, 0, 0, 8, 0}, 4, 16, 16, 64, 4},
      {1, 9, {16, 0, 0, 0, 0, 0, 0, 0}, 2, 16, 8, 32, 2},
      {2, 0, {1, 1, 1, 0, 1, 0, 0, 0}, 10, 8, 8, 4, 1},    // half a byte a pixel
  };
  for (const Case& k : cases) {
    ContextHolder h;
    SetCodecDefaults(h.c, k.layout);
    // The layout goes in as -1 and has to be found again from the factors that the defaults of
    // k.layout stored in the context.
    int32_t format = k.pixelFormat, layout = -1, limit = 0;
    ASSERT_EQ(SetupComponentGeometry(h.c, &format, k.bits, &layout, h.c->HSampling, &limit, 0,
                                     3, kDirectionEncode),
              0);
    EXPECT_EQ(h.c->LayoutWork, k.layout);
    EXPECT_EQ(h.c->PixelFormatWork, format);
    EXPECT_EQ(h.c->PixelCode, k.expectCode);
    EXPECT_EQ(h.c->MCUWidth, k.mcuW);
    EXPECT_EQ(h.c->MCUHeight, k.mcuH);
    EXPECT_EQ(h.c->MCULineBytes, k.lineBytes);
    EXPECT_EQ(h.c->ScanComponents, 3);
    EXPECT_EQ(h.c->BlocksPerMCU[0], k.blocks0);
    EXPECT_EQ(h.c->BlocksPerMCU[1], 1);
    EXPECT_EQ(limit, 0x7FFFFFF);
  }
}

TEST(SetupComponentGeometry, TwelveBitGrayAndLosslessSizes) {
  ContextHolder h;
  SetCodecDefaults(h.c, 0);
  const int32_t bits12[8] = {12};
  int32_t format = 0, layout = -1, limit = 0;
  ASSERT_EQ(SetupComponentGeometry(h.c, &format, bits12, &layout, h.c->HSampling, &limit, 0, 1,
                                   kDirectionEncode),
            0);
  EXPECT_EQ(layout, 8);
  EXPECT_EQ(h.c->PixelCode, 11);
  EXPECT_EQ(h.c->MCULineBytes, 12);  // one and a half bytes per pixel

  // Lossless keeps the caller's layout and takes the 1 x 1 MCU of the plan.
  ContextHolder l;
  SetCodecDefaults(l.c, 11);
  l.c->CodecFlags = 0x800;
  l.c->MCUSizeWidth = 1;
  l.c->MCUSizeHeight = 1;
  const int32_t bits16[8] = {16};
  // Lossless resolution does not search, so format and layout must be valid on entry; the defaults
  // of layout 11 supply them, with format 7.
  format = l.c->PixelFormatIndex;
  layout = l.c->SamplingLayoutIndex;
  ASSERT_EQ(SetupComponentGeometry(l.c, &format, bits16, &layout, l.c->HSampling, &limit, 0, 1,
                                   kDirectionEncode),
            0);
  EXPECT_EQ(l.c->LayoutWork, 11);
  EXPECT_EQ(l.c->MCUWidth, 1);
  // One pixel of 16 bits makes a line of 2 bytes.
  EXPECT_EQ(l.c->MCULineBytes, 2);
}

TEST(SetupComponentGeometry, OutOfRangeNumbersNeverIndexTables) {
  // Lossless resolution hands back whatever the caller passed in.
  ContextHolder h;
  SetCodecDefaults(h.c, 9);
  h.c->CodecFlags = 0x800;
  const int32_t bits[8] = {8};
  int32_t limit = 0;
  // Each bad number is tried first as the layout beside a valid format, then as the format beside
  // valid layout 9, so that each range check has to answer by itself: -38 for the layout, -40 for
  // the format. Both variables are set again for every call because they are passed by address.
  for (int32_t bad : {-1, 17, INT_MIN}) {
    int32_t format = 0, layout = bad;
    EXPECT_EQ(SetupComponentGeometry(h.c, &format, bits, &layout, h.c->HSampling, &limit, 0, 1,
                                     kDirectionEncode),
              -38);
    format = bad;
    layout = 9;
    EXPECT_EQ(SetupComponentGeometry(h.c, &format, bits, &layout, h.c->HSampling, &limit, 0, 1,
                                     kDirectionEncode),
              -40);
  }
}

// --- Source tables ----------------------------------------------------------------

TEST(GetSourceTableSize, SizesAndLimitsPerClass) {
  int32_t quant[64];
  for (int i = 0; i < 64; ++i) quant[i] = 1;
  int32_t size = -1;
  // A quantisation table runs up to its first zero entry, at 4 bytes an entry. No zero gives 64 *
  // 4 = 256, a zero at index 10 gives 40, and one at index 0 gives 0.
  EXPECT_EQ(GetSourceTableSize(0, quant, &size), 0);
  EXPECT_EQ(size, 256);
  quant[10] = 0;
  EXPECT_EQ(GetSourceTableSize(0, quant, &size), 0);
  EXPECT_EQ(size, 40);
  quant[0] = 0;
  EXPECT_EQ(GetSourceTableSize(0, quant, &size), 0);
  EXPECT_EQ(size, 0);

  // Huffman tables measure 16 count bytes plus one byte a symbol: 16 + 12 = 28 for this DC table,
  // 16 + 162 = 178 for the AC table below.
  EXPECT_EQ(GetSourceTableSize(1, &AnnexKLuminanceDC, &size), 0);
  EXPECT_EQ(size, 28);
  EXPECT_EQ(GetSourceTableSize(1, &LosslessDC17, &size), 0);
  EXPECT_EQ(size, 33);  // the largest DC table fills its slot exactly
  EXPECT_EQ(GetSourceTableSize(2, &AnnexKLuminanceAC, &size), 0);
  EXPECT_EQ(size, 178);
  EXPECT_EQ(GetSourceTableSizeOf(&AC12BitTable, 2, &size), 0);
  EXPECT_EQ(size, 242);

  // The first 16 bytes are the counts, and their sum decides the size. 17 DC symbols are accepted
  // and 18 give -50. For AC, 255 + 2 = 257 gives -51, while 255 + 1 = 256 fits exactly: 16 + 256 =
  // 272.
  uint8_t table[300] = {};
  table[15] = 18;  // 18 DC symbols cannot fit a 33-byte slot
  EXPECT_EQ(GetSourceTableSize(1, table, &size), -50);
  table[15] = 17;
  EXPECT_EQ(GetSourceTableSize(1, table, &size), 0);
  table[14] = 255;
  table[15] = 2;  // 257 AC symbols
  EXPECT_EQ(GetSourceTableSize(2, table, &size), -51);
  table[15] = 1;
  EXPECT_EQ(GetSourceTableSize(2, table, &size), 0);
  EXPECT_EQ(size, 272);

  // Table classes are 0, 1 and 2; the numbers on either side are refused before the table matters.
  EXPECT_EQ(GetSourceTableSize(3, table, &size), -32);
  EXPECT_EQ(GetSourceTableSize(-1, table, &size), -32);
}

TEST(AssignUniqueTables, SharesByPointerThenByContents) {
  // a and b have equal contents at different addresses, so they can be matched only by comparing
  // contents; c differs from both at the first entry.
  static int32_t a[64], b[64], c[64];
  for (int i = 0; i < 64; ++i) {
    a[i] = i + 1;
    b[i] = i + 1;
    c[i] = i + 2;
  }
  struct Case {
    const char* name;
    const void* sources[4];
    int32_t count;
    // The count goes in as the number of sources and comes back as the number of distinct tables.
    int32_t expectCount;
    int32_t expectIndices[4];
  };
  // An index is the position of the first source with the same table, not a running number. A A C
  // therefore gives 0, 0, 2 although there are just two tables. In C A B C, B matches A at
  // position 1 and the last C matches position 0.
  const Case cases[] = {
      {"A A C", {a, a, c}, 3, 2, {0, 0, 2}},
      {"identical copies", {a, b, b}, 3, 1, {0, 0, 0}},
      {"C A B C", {c, a, b, c}, 4, 2, {0, 1, 1, 0}},
      {"one table", {c}, 1, 1, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int32_t count = k.count;
    int32_t indices[4] = {-1, -1, -1, -1};
    ASSERT_EQ(AssignUniqueQuantTables(&count, k.sources, indices), 0);
    EXPECT_EQ(count, k.expectCount);
    for (int i = 0; i < k.count; ++i) EXPECT_EQ(indices[i], k.expectIndices[i]) << i;
  }

  // Contents compare over the table's own size: a zero ends a quantisation table.
  static int32_t shortA[64] = {5, 6, 0, 1};
  static int32_t shortB[64] = {5, 6, 0, 2};
  const void* shorts[2] = {shortA, shortB};
  int32_t count = 2, indices[2];
  ASSERT_EQ(AssignUniqueTables(&count, 0, shorts, indices), 0);
  EXPECT_EQ(count, 1);
}

TEST(AssignUniqueTables, ErrorsArePassedOn) {
  uint8_t bad[33] = {};
  // 19 symbols are more than the 17 a DC slot can hold, so sizing this table fails with -50. The
  // fault sits in the second of three sources, which shows that an error met part way through
  // reaches the caller.
  bad[0] = 19;
  const void* sources[3] = {&AnnexKLuminanceDC, bad, &AnnexKLuminanceDC};
  int32_t count = 3, indices[3];
  EXPECT_EQ(AssignUniqueDCTables(&count, sources, indices), -50);
  // The checked variant takes the table class first; class 3 does not exist, hence -32.
  EXPECT_EQ(AssignUniqueTablesChecked(3, sources, &count, indices), -32);

  const void* acs[2] = {&AnnexKLuminanceAC, &AnnexKChrominanceAC};
  count = 2;
  ASSERT_EQ(AssignUniqueTablesChecked(2, acs, &count, indices), 0);
  EXPECT_EQ(count, 2);
  // Set again because the call before wrote its result into count.
  count = 2;
  ASSERT_EQ(AssignUniqueACTables(&count, acs, indices), 0);
  EXPECT_EQ(indices[1], 1);
}

TEST(LayoutTableRefs, RangeAndAnnexKSet) {
  const int32_t* const* q = nullptr;
  const uint8_t* const* dc = nullptr;
  const uint8_t* const* ac = nullptr;
  EXPECT_EQ(GetLayoutTableRefs(17, &q, &dc, &ac), -38);
  EXPECT_EQ(GetLayoutTableRefs(-1, &q, &dc, &ac), -38);
  ASSERT_EQ(GetLayoutTableRefs(3, &q, &dc, &ac), 0);
  EXPECT_EQ(q[0], OwnLuminanceQuantBase);
  // The third component shares the chrominance table with the second.
  EXPECT_EQ(q[2], OwnChrominanceQuantBase);
  ASSERT_EQ(GetAnnexKTableRefs(&q, &dc, &ac), 0);
  EXPECT_EQ(q[0], AnnexKLuminanceQuant);
  EXPECT_EQ(q[1], AnnexKChrominanceQuant);
  // The DC and AC references point at the count bytes with which the table starts, the form that
  // GetSourceTableSize reads.
  EXPECT_EQ(dc[1], AnnexKChrominanceDC.Counts);
  EXPECT_EQ(ac[0], AnnexKLuminanceAC.Counts);

  ContextHolder h;
  SetCodecDefaults(h.c, 2);
  ASSERT_EQ(UseAnnexKQuantTables(h.c), 0);
  EXPECT_EQ(h.c->QuantTableRef[0], AnnexKLuminanceQuant);
  EXPECT_EQ(h.c->QuantTableRef[1], AnnexKChrominanceQuant);
  EXPECT_EQ(h.c->QuantTableRef[2], AnnexKChrominanceQuant);
  // The entry for a fourth component stays null after the call.
  EXPECT_EQ(h.c->QuantTableRef[3], nullptr);
}

// --- Teardown -------------------------------------------------------------------

TEST_F(CountingHeapTest, TeardownFreesEveryBlockOnceAndNullsIt) {
  CodecContext* c = AllocCodecContext();
  ASSERT_NE(c, nullptr);
  SetCodecDefaults(c, 3);

  // Quantisation: two slots, one derived pair sharing one block.
  void* q0 = CodecAlloc(256);
  void* q1 = CodecAlloc(256);
  void* qd = CodecAlloc(512);
  c->TableSlots[0].Sources[0] = q0;
  c->TableSlots[0].Sources[1] = q1;
  c->TableSlots[0].SourceCount = 2;
  // Three entries hold the same block, so teardown must recognise repeats; freeing entry by entry
  // would release qd three times.
  c->TableSlots[0].Derived[0] = qd;
  c->TableSlots[0].Derived[1] = qd;
  c->TableSlots[0].Derived[2] = qd;
  // DC: a derivation that failed half way stored a second copy but never
  // counted it; the same source in two entries.
  void* d0 = CodecAlloc(33);
  void* d1 = CodecAlloc(33);
  c->TableSlots[1].Sources[0] = d0;
  c->TableSlots[1].Sources[2] = d0;
  c->TableSlots[1].Sources[1] = d1;
  // A count of 1 covers entry 0 alone, while d1 lies in entry 1 and d0 appears again in entry 2.
  // Teardown has to go through all entries instead of trusting SourceCount.
  c->TableSlots[1].SourceCount = 1;
  c->TableSlots[1].Derived[1] = CodecAlloc(64);
  // AC: derived only.
  c->TableSlots[2].Derived[7] = CodecAlloc(64);

  c->BandSizes = static_cast<uint64_t*>(CodecAlloc(16));
  c->BandOffsets = static_cast<uint64_t*>(CodecAlloc(16));
  c->BandIndex = 1;
  c->CorrectionBits = static_cast<int32_t*>(CodecAlloc(8000));
  // Points into the CorrectionBits block, so it must be set to null but never freed. CodeList
  // below is likewise a second pointer to CodeListBlock.
  c->CorrectionBitsEnd = c->CorrectionBits + 3;
  c->LosslessRowBuffer = CodecAlloc(64);
  c->DecoderBuffers[0] = CodecAlloc(64);
  c->DecoderBuffers[1] = CodecAlloc(64);
  c->DecoderWorkBuffer = static_cast<uint8_t*>(CodecAlloc(kDecoderWorkBufferBytes));
  c->CodeListBlock = CodecAlloc(kCodeListBlockBytes);
  c->CodeList = static_cast<CodeListPair*>(c->CodeListBlock);
  for (int i = 0; i < 4; ++i) {
    c->Statistics.Arrays[i] =
        static_cast<HuffmanNode*>(CodecAllocZeroed(kStatisticsNodes, sizeof(HuffmanNode)));
    c->Statistics.InUse[i] = 1;
  }
  c->CodecState = 1;
  // Counts all blocks now alive, the record's own included, which is why held - 1 releases are
  // expected below.
  const size_t held = heap_.Live();

  EXPECT_EQ(FreeCodecContext(c), 0);
  EXPECT_EQ(heap_.BadReleases(), 0u);
  EXPECT_EQ(heap_.Live(), 1u);  // the record's own block
  EXPECT_EQ(heap_.Releases(), held - 1);
  EXPECT_TRUE(heap_.Holds(c->RawBlock));

  for (const TableSlotSet& set : c->TableSlots) {
    EXPECT_EQ(set.SourceCount, 0);
    for (void* p : set.Sources) EXPECT_EQ(p, nullptr);
    for (void* p : set.Derived) EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(c->BandSizes, nullptr);
  EXPECT_EQ(c->BandOffsets, nullptr);
  EXPECT_EQ(c->BandIndex, 0);
  EXPECT_EQ(c->CorrectionBits, nullptr);
  EXPECT_EQ(c->CorrectionBitsEnd, nullptr);
  EXPECT_EQ(c->CodeList, nullptr);
  EXPECT_EQ(c->DecoderWorkBuffer, nullptr);
  EXPECT_EQ(c->Statistics.Arrays[3], nullptr);
  EXPECT_EQ(c->Statistics.InUse[0], 0);
  EXPECT_EQ(c->CodecState, 0);

  // A second teardown finds nothing to free.
  const size_t frees = heap_.Releases();
  EXPECT_EQ(FreeCodecContext(c), 0);
  EXPECT_EQ(heap_.Releases(), frees);
  EXPECT_EQ(heap_.BadReleases(), 0u);

  // Has to come last: RawBlock is stored inside the record that this call frees, so c must not be
  // used afterwards.
  FreeRawBlock(c);
  EXPECT_EQ(heap_.Live(), 0u);
  EXPECT_EQ(heap_.BadReleases(), 0u);
}

// The decoder's objects go before anything their tasks read: the teardown
// hook runs first, once, while the tables are still there.
TEST_F(CountingHeapTest, DecoderTeardownRunsFirstAndOnce) {
  // Static, so that the lambda below can reach them without a capture. Statics keep their values
  // when the test is run again in the same process, hence the reset that follows.
  static int calls;
  static bool tablesHeld;
  calls = 0;
  tablesHeld = false;
  CodecContext* c = AllocCodecContext();
  ASSERT_NE(c, nullptr);
  c->TableSlots[0].Sources[0] = CodecAlloc(64);
  c->TableSlots[0].SourceCount = 1;
  c->DecoderTeardown = [](CodecContext* context) {
    ++calls;
    // The source table serves as a witness: if teardown had freed the tables before calling the
    // hook, this entry would already be null.
    tablesHeld = context->TableSlots[0].Sources[0] != nullptr;
  };
  EXPECT_EQ(FreeCodecContext(c), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(tablesHeld);
  // The hook is cleared once it has run, which keeps the second teardown from calling it again.
  EXPECT_EQ(c->DecoderTeardown, nullptr);
  EXPECT_EQ(FreeCodecContext(c), 0);
  EXPECT_EQ(calls, 1);
  FreeRawBlock(c);
  EXPECT_EQ(heap_.Live(), 0u);
}

// FreeBandAndTableSlots is the partial release: the band arrays and table slots go, the rest of
// the context stays usable. The row buffer is the counter-check, since it must still be alive
// until the full teardown. Sources[3] is set without raising SourceCount, so the partial release
// must also look beyond the count.
TEST_F(CountingHeapTest, BandAndTableRelease) {
  CodecContext* c = AllocCodecContext();
  ASSERT_NE(c, nullptr);
  SetCodecDefaults(c, 2);
  c->BandSizes = static_cast<uint64_t*>(CodecAlloc(8));
  c->BandOffsets = static_cast<uint64_t*>(CodecAlloc(8));
  c->BandIndex = 4;
  c->TableSlots[2].Sources[3] = CodecAlloc(272);
  c->LosslessRowBuffer = CodecAlloc(8);  // not a band or table block
  EXPECT_EQ(FreeBandAndTableSlots(c), 0);
  EXPECT_EQ(c->BandIndex, 0);
  EXPECT_EQ(c->TableSlots[2].Sources[3], nullptr);
  EXPECT_EQ(heap_.Live(), 2u);  // the record and the row buffer
  EXPECT_EQ(heap_.BadReleases(), 0u);
  FreeCodecContext(c);
  FreeRawBlock(c);
  EXPECT_EQ(heap_.Live(), 0u);
}

// --- Band start -----------------------------------------------------------------

TEST(MarkBandStart, RecordsTheBandOffset) {
  ContextHolder h;
  CodecContext* c = h.c;
  SetCodecDefaults(c, 2);
  c->BytesWritten = 77;
  EXPECT_EQ(MarkBandStart(c), 0);  // no band tables: only the count resets
  EXPECT_EQ(c->BytesWritten, 0u);

  // Taken from the codec's heap because the context owns these arrays from here on and the
  // holder's teardown releases them.
  c->BandOffsets = static_cast<uint64_t*>(CodecAllocZeroed(2, sizeof(uint64_t)));
  c->BandSizes = static_cast<uint64_t*>(CodecAllocZeroed(2, sizeof(uint64_t)));
  c->BandCount = 2;
  c->BandIndex = 1;
  // The stream position is the window's start plus the part already used: 1000 + (100 - 40) =
  // 1060.
  c->Stream.WindowPosition = 1000;
  c->Stream.WindowLength = 100;
  c->Stream.WindowRemaining = 40;  // position 1060
  c->StreamStart = 10;
  EXPECT_EQ(MarkBandStart(c), 0);
  // Without flag 0x1000 the band's offset is StreamStart, 10, and the bytes since then count as
  // written: 1060 - 10 = 1050.
  EXPECT_EQ(c->BandOffsets[1], 10u);
  EXPECT_EQ(c->BytesWritten, 1050u);

  c->CodecFlags |= 0x1000;  // one stream across bands: the band starts here
  EXPECT_EQ(MarkBandStart(c), 0);
  // With the flag the band begins at the current position, 1060, so nothing has been written for
  // it yet.
  EXPECT_EQ(c->BandOffsets[1], 1060u);
  EXPECT_EQ(c->BytesWritten, 0u);

  // With a BandCount of 2 the valid indices are 0 and 1; index 2 gives -13.
  c->BandIndex = 2;  // past the table
  EXPECT_EQ(MarkBandStart(c), -13);
}

}  // namespace
