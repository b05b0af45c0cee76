/*
 * Checks the readers of single JPEG segments on payloads written straight into a context's work
 * buffer, and at the end the header reading of a complete small stream. The tests build a payload
 * with the SOF, SOS, dht or dqt helpers, hand it to a SegmentContext, preset the fields a reader
 * depends on, call the reader and compare its status and the fields it left. State lives in the
 * CodecContext, so flags, table references and sizes set before a call decide the outcome, and
 * they survive when a new payload is set on the same context. Many cases are malformed on purpose
 * and put sentinel values in the context, to show that a refused segment leaves them alone.
 */
#include "decoder/segment_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoder/builtin_tables.h"
#include "decoder/decoder_flags.h"
#include "decoder/header_reader.h"
#include "decoder_test_support.h"

namespace {

using decoder_test::Bytes;
using decoder_test::DecoderContext;
using decoder_test::StreamBuilder;
using decoder_test::Text;

// The left operand is taken by value, so appending to it leaves the caller's vector unchanged and
// sums can be chained.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A context holding `payload` as the segment last read. The work buffer
// behind the payload holds `stale` bytes, as an earlier, longer segment
// would leave them: a reader must not take a field from there.
struct SegmentContext {
  explicit SegmentContext(const Bytes& payload, uint8_t stale = 0x02) : c(Bytes(64, 0)) {
    std::memset(c->DecoderWorkBuffer, stale, 1024);
    Set(payload, stale);
  }
  // The refill comes before the copy, so whatever lies past SegmentLength is `stale` and not the
  // tail of the previous payload. The fill covers 1024 bytes; the longest payload used here has
  // 868. Only the buffer and the length change, and flags and tables from earlier calls stay.
  void Set(const Bytes& payload, uint8_t stale = 0x02) {
    std::memset(c->DecoderWorkBuffer, stale, 1024);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!payload.empty()) std::memcpy(c->DecoderWorkBuffer, payload.data(), payload.size());
    c->SegmentLength = static_cast<int32_t>(payload.size());
  }
  CodecContext* operator->() { return c.context(); }
  CodecContext* context() { return c.context(); }
  DecoderContext c;
};

// One precision byte, two 16-bit sizes, the component count at byte 5, then three bytes per
// component: identifier, sampling factors and quantisation table. One component makes 9 bytes, two
// make 12.
Bytes SOF(int32_t precision, int32_t height, int32_t width, const std::vector<Bytes>& components) {
  Bytes p{static_cast<uint8_t>(precision)};
  decoder_test::Put16(p, height);
  decoder_test::Put16(p, width);
  p.push_back(static_cast<uint8_t>(components.size()));
  for (const Bytes& c : components) p.insert(p.end(), c.begin(), c.end());
  return p;
}

// Each pair is a component identifier and its table selector, DC table in the high four bits and
// AC table in the low four. A `count` of zero or more replaces the true number, so that a header
// can claim components it does not carry. The last three bytes are the spectral band 0 to 63 and
// the approximation byte.
Bytes SOS(const std::vector<std::pair<int, int>>& components, int32_t count = -1) {
  Bytes p{static_cast<uint8_t>(count < 0 ? static_cast<int32_t>(components.size()) : count)};
  for (const auto& c : components) {
    p.push_back(static_cast<uint8_t>(c.first));
    p.push_back(static_cast<uint8_t>(c.second));
  }
  p.insert(p.end(), {0, 63, 0});
  return p;
}

// A frame of three components, identifiers 1, 2, 3.
void ThreeComponents(CodecContext* c) {
  c->ComponentCount = 3;
  for (int i = 0; i < 3; ++i) c->ComponentIds[i] = i + 1;
}

// A refused scan header must leave the context as it was. The sentinels make that visible: a
// reader that stored fields while still checking would overwrite a 99 before it failed.
TEST(SegmentReader, ScanHeaderComponents) {
  struct Case {
    const char* name;
    Bytes payload;
    bool progressive;
    CodecStatus status;
  };
  // With a count of 2 over one component the payload has 6 bytes where 8 are needed; the two
  // missing ones would come from the stale filling.
  const Case cases[] = {
      {"three in frame order", SOS({{1, 0x00}, {2, 0x11}, {3, 0x11}}), false, kCodecOk},
      {"no component", SOS({}), true, kCodecNotRecognised},
      {"more than the frame", SOS({{1, 0}, {2, 0}, {3, 0}, {4, 0}}), true, kCodecNotRecognised},
      {"five, progressive", SOS({{1, 0}, {2, 0}, {3, 0}, {1, 0}, {2, 0}}), true, kCodecNotRecognised},
      {"out of frame order", SOS({{2, 0}, {1, 0}}), true, kCodecNotRecognised},
      {"a component twice", SOS({{1, 0}, {1, 0}}), true, kCodecNotRecognised},
      {"an unknown component", SOS({{7, 0}}), true, kCodecNotRecognised},
      {"a count beyond the payload", SOS({{1, 0}}, 2), true, kCodecNotRecognised},
      {"a byte too many", [] { Bytes p = SOS({{1, 0}}); p.push_back(0); return p; }(), true,
       kCodecNotRecognised},
      {"DC table 4", SOS({{1, 0x40}}), true, kCodecNotRecognised},
      {"AC table 4", SOS({{1, 0x04}}), true, kCodecNotRecognised},
      // Ss 63 past Se 1: a progressive band that codes nothing.
      {"a band ending before its start", Bytes{1, 1, 0x00, 63, 1, 0x01}, true, kCodecNotRecognised},
      {"a one-coefficient band", Bytes{1, 1, 0x00, 63, 63, 0x01}, true, kCodecOk},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    SegmentContext s(t.payload);
    ThreeComponents(s.context());
    if (t.progressive) s->CodecFlags |= kFlagProgressive;
    // Index 3 lies outside the three components of the frame, so only a scan header with more than
    // three components could reach it.
    s->ScanComponentIndex[3] = 99;
    s->ScanSs = 99;
    EXPECT_EQ(ReadSOSSegmentIntoContext(s.context()), t.status);
    if (t.status != kCodecOk) {
      EXPECT_EQ(s->ScanComponentIndex[3], 99);
      EXPECT_EQ(s->ScanSs, 99) << "nothing of the scan taken";
    }
  }
  {
    // A sequential scan of two of three components, before decoding begins:
    // the image goes through the coefficient store; later it cannot.
    SegmentContext s(SOS({{1, 0}, {3, 0x11}}));
    ThreeComponents(s.context());
    EXPECT_EQ(ReadSOSSegmentIntoContext(s.context()), kCodecOk);
    // Both bits of the mask must be set, hence the comparison with the mask itself and not with
    // zero.
    EXPECT_EQ(s->CodecFlags & 0x10000004u, 0x10000004u);
    // Identifier 3 is second in the scan but has index 2 in the frame. Its selector 0x11 lands in
    // DCTableIds[2], so table numbers are kept by frame index, not by position in the scan.
    EXPECT_EQ(s->ScanComponentIndex[1], 2);
    EXPECT_EQ(s->DCTableIds[2], 1);
    SegmentContext late(SOS({{1, 0}, {3, 0x11}}));
    ThreeComponents(late.context());
    // The one difference from the context above: the same header that was accepted there is now
    // refused as a partial scan.
    late->PassStart = 0;
    EXPECT_EQ(ReadSOSSegmentIntoContext(late.context()), kCodecPartialScan);
  }
  {
    // Identifiers 255 (a table block without frame header): the scan's
    // identifier less one is the index.
    SegmentContext s(SOS({{2, 0}}));
    ThreeComponents(s.context());
    s->ComponentIds[0] = 255;
    s->CodecFlags |= kFlagProgressive;
    EXPECT_EQ(ReadSOSSegmentIntoContext(s.context()), kCodecOk);
    EXPECT_EQ(s->ScanComponentIndex[0], 1);
  }
}

TEST(SegmentReader, FrameHeaderFields) {
  // Sampling 2 x 2 on a lone component, so that the check for HSampling 1 below can tell a
  // corrected factor from a copied one.
  const Bytes one{1, 0x22, 0};
  struct Case {
    const char* name;
    Bytes payload;
    uint32_t flags;
    CodecStatus status;
    int32_t precision;
  };
  // Setting byte 5 to 3 over two components asks for 15 bytes where 12 are present. The resize to
  // 19 instead pads a complete 9-byte header with ten zeros, so surplus bytes are refused as well
  // as missing ones.
  const Case cases[] = {
      {"gray", SOF(8, 16, 16, {one}), 0, kCodecOk, 8},
      {"quantisation table 4", SOF(8, 16, 16, {{1, 0x11, 4}}), 0, kCodecNotRecognised, 0},
      {"two components", SOF(8, 16, 16, {one, {2, 0x11, 0}}), 0, kCodecNotRecognised, 0},
      {"three components, two given",
       [&] { Bytes p = SOF(8, 16, 16, {one, {2, 0x11, 0}}); p[5] = 3; return p; }(), 0,
       kCodecNotRecognised, 0},
      {"too long", [&] { Bytes p = SOF(8, 16, 16, {one}); p.resize(19); return p; }(), 0,
       kCodecNotRecognised, 0},
      {"lossless, precision 1", SOF(1, 16, 16, {one}), kFlagLossless, kCodecNotRecognised, 0},
      {"lossless, precision 0", SOF(0, 16, 16, {one}), kFlagLossless, kCodecNotRecognised, 0},
      {"lossless, precision 17", SOF(17, 16, 16, {one}), kFlagLossless, kCodecNotRecognised, 0},
      {"lossless, precision 2", SOF(2, 16, 16, {one}), kFlagLossless, kCodecOk, 12},
      {"lossless, precision 16", SOF(16, 16, 16, {one}), kFlagLossless, kCodecOk, 16},
      {"lossless, 12 bits in 16", SOF(12, 16, 16, {one}), kFlagLossless | kFlag12BitIn16, kCodecOk, 16},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    SegmentContext s(t.payload);
    s->CodecFlags |= t.flags;
    EXPECT_EQ(ReadSOFSegment(s.context(), 0), t.status);
    if (t.status == kCodecOk) {
      // Precision can differ from the header, SampleBits cannot: a lossless header of 2 bits gives
      // Precision 12 and SampleBits 2, and 12 bits with kFlag12BitIn16 give 16 and 12.
      EXPECT_EQ(s->Precision, t.precision);
      EXPECT_EQ(s->SampleBits, t.payload[0]);
      EXPECT_EQ(s->HSampling[0], 1) << "one component is coded 1 x 1";
    }
  }
}

// The frame height against the bitmap: halved only for one field of it.
TEST(SegmentReader, FrameHeightAgainstTheBitmap) {
  // `rowCount` is the bitmap's height before the call and `y` the height in the frame header;
  // `height` and `rows` are what Height and RowCount must be afterwards.
  struct Case {
    const char* name;
    int32_t rowCount;
    uint32_t flags;
    int32_t y;
    int32_t height, rows;
  };
  // A field keeps RowCount at the full bitmap: 240 rows into 470 give Height 470 / 2 = 235 and
  // RowCount 470. Without a field RowCount follows the frame, down to 400 from 480 or up to 600.
  // Eight rows are half of 16 yet do not count as a field, so RowCount falls to 8.
  const Case cases[] = {
      {"400 rows into 480", 480, 0, 400, 400, 400},
      {"240 rows into 480: a field", 480, 0, 240, 240, 480},
      {"240 rows into 470: a field of 235", 470, 0, 240, 235, 470},
      {"480 rows, both fields", 480, kFlagFieldPolarity, 480, 480, 480},
      {"480 rows, the first field", 480, kFlagFirstField, 480, 240, 480},
      {"8 rows into 16: no field", 16, 0, 8, 8, 8},
      {"no bitmap yet, one field", 0, kFlagSecondField, 240, 240, 240},
      {"taller than the bitmap", 480, 0, 600, 600, 600},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    SegmentContext s(SOF(8, t.y, 64, {{1, 0x11, 0}}));
    s->RowCount = t.rowCount;
    s->CodecFlags |= t.flags;
    ASSERT_EQ(ReadSOFSegment(s.context(), 0), kCodecOk);
    EXPECT_EQ(s->Height, t.height);
    EXPECT_EQ(s->RowCount, t.rows);
  }
  // A container's field image keeps its height.
  SegmentContext s(SOF(8, 480, 64, {{1, 0x11, 0}}));
  s->CodecFlags |= kFlagContainerEOI;
  s->FieldMode = 1;
  // Set before the call: the header says 480, and the 240 must survive it.
  s->Height = 240;
  ASSERT_EQ(ReadSOFSegment(s.context(), 0), kCodecOk);
  EXPECT_EQ(s->Height, 240);
}

// A frame header met again between scans is only compared with the image.
TEST(SegmentReader, RepeatedFrameHeader) {
  struct Case {
    const char* name;
    int32_t width, height, bandWidth, bandHeight;
    CodecStatus status;
  };
  // The sizes are those already in the context; the header is 64 x 48 in each case. It may match
  // either the whole image or one band.
  const Case cases[] = {
      {"the image size", 64, 48, 64, 48, kCodecOk},
      {"the band size", 128, 96, 64, 48, kCodecOk},
      {"neither", 100, 50, 40, 40, kCodecFrameSizeMismatch},
      {"no band size", 100, 50, 0, 0, kCodecFrameSizeMismatch},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    SegmentContext s(SOF(8, 48, 64, {{1, 0x11, 0}}));
    s->Width = t.width;
    s->Height = t.height;
    s->BandWidth = t.bandWidth;
    s->BandHeight = t.bandHeight;
    // The second argument of 1 marks the header as a repeated one, which is compared and not
    // stored.
    EXPECT_EQ(ReadSOFSegment(s.context(), 1), t.status);
    EXPECT_EQ(s->Width, t.width) << "nothing changes";
  }
  // An image 100 columns wide in bands of 64 leaves 100 - 64 = 36 for the last band. A header of
  // that width matches neither the image nor the full band and must still pass.
  SegmentContext s(SOF(8, 48, 36, {{1, 0x11, 0}}));
  s->Width = 100;
  s->Height = 48;
  s->BandWidth = 64;
  s->BandHeight = 48;
  EXPECT_EQ(ReadSOFSegment(s.context(), 1), kCodecOk) << "100 mod 64 columns";
}

// Every field a reader takes lies inside the payload.
TEST(SegmentReader, FieldsComeOnlyFromThePayload) {
  {
    // The restart interval takes exactly two bytes, high byte first: three bytes are refused, and
    // 0x00 0x05 reads as 5.
    SegmentContext s({0x00, 0x05, 0x00});
    int32_t value = 0;
    EXPECT_EQ(ReadDRIValue(s.context(), &value), kCodecNotRecognised);
    s.Set({0x00, 0x05});
    EXPECT_EQ(ReadDRIValue(s.context(), &value), kCodecOk);
    EXPECT_EQ(value, 5);
    // With one byte given, the low half of the line count would be the stale 0x02.
    s.Set({0x01});
    EXPECT_EQ(ReadDNLSegment(s.context()), kCodecNotRecognised);
  }
  {
    // JFXX of 5 bytes: the extension code would be the stale 0x10.
    SegmentContext s(Text("JFXX") + Bytes{0}, 0x10);
    s->CodecFlags2 |= kFlag2JFIF;
    EXPECT_EQ(ReadAPP0Segment(s.context()), kCodecOk);
    EXPECT_FALSE(s->CodecFlags & kFlagThumbnail);
    // TJIF of 12 bytes: byte 12 would be the stale 2.
    s.Set(Text("TJIF") + Bytes(8, 0), 2);
    EXPECT_EQ(ReadAPP0Segment(s.context()), kCodecOk);
    EXPECT_FALSE(s->CodecFlags & kFlagTJIF);
    // The reader changes SegmentLength, here from 12 to 4, so the payload's size cannot be taken
    // from it after the call.
    EXPECT_EQ(s->SegmentLength, 4);
    // AVI1 without its sizes.
    s->FieldSize = 9;
    s.Set(Text("AVI1") + Bytes{1, 0, 0, 0, 1, 0}, 0x11);
    EXPECT_EQ(ReadAPP0Segment(s.context()), kCodecOk);
    EXPECT_EQ(s->FieldSize, 0);
    EXPECT_EQ(s->FieldDataSize, 0);
  }
}

TEST(SegmentReader, HuffmanAndQuantisationTables) {
  // `symbols` is what the counts announce and `present` how many symbol bytes follow, so the two
  // can disagree. A count is one byte, so 257 symbols are split into 255 codes of 16 bits and 2 of
  // 15 bits.
  auto dht = [](uint8_t selector, int32_t symbols, int32_t present) {
    Bytes p{selector};
    Bytes counts(16, 0);
    counts[15] = static_cast<uint8_t>(symbols > 255 ? 255 : symbols);
    counts[14] = static_cast<uint8_t>(symbols > 255 ? symbols - 255 : 0);
    p.insert(p.end(), counts.begin(), counts.end());
    for (int i = 0; i < present; ++i) p.push_back(static_cast<uint8_t>(i));
    return p;
  };
  struct Case {
    const char* name;
    Bytes payload;
    CodecStatus status;
  };
  const Case cases[] = {
      {"a DC table", dht(0x01, 12, 12), kCodecOk},
      {"18 DC symbols", dht(0x00, 18, 18), kCodecBadDCTable},
      {"257 AC symbols", dht(0x10, 257, 257), kCodecBadACTable},
      {"DC slot 4", dht(0x04, 2, 2), kCodecNotRecognised},
      {"AC slot 4", dht(0x14, 2, 2), kCodecNotRecognised},
      {"class 2", dht(0x20, 2, 2), kCodecNotRecognised},
      {"symbols past the payload", dht(0x11, 20, 19), kCodecNotRecognised},
      {"counts past the payload", Bytes{0x10, 0, 0, 0}, kCodecNotRecognised},
      {"longer than 833 bytes", [&] {
         // Four AC tables of 1 + 16 + 200 = 217 bytes make 868, over the limit although each table
         // fits its own slot.
         Bytes p;
         for (uint8_t slot = 0x10; slot < 0x14; ++slot) p = p + dht(slot, 200, 200);
         return p;
       }(), kCodecNotRecognised},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    SegmentContext s(t.payload);
    // Sentinels in the slots after the first: a DC table of 18 symbols
    // would run into the next slot.
    std::memset(&s->DCTableSpecs[1], 0x77, sizeof s->DCTableSpecs[1]);
    std::memset(&s->DCTableSpecs[0], 0x66, sizeof s->DCTableSpecs[0]);
    // Slot 0 is the target of the case with 18 DC symbols, so this copy shows whether a refused
    // table was partly written.
    const DCHuffmanTableSpec before = s->DCTableSpecs[0];
    EXPECT_EQ(ReadDHTSegment(s.context(), s->SegmentLength, s->DecoderWorkBuffer), t.status);
    if (t.status != kCodecOk) {
      EXPECT_EQ(std::memcmp(&before, &s->DCTableSpecs[0], sizeof before), 0);
    } else {
      // These numbers belong to the single accepted case, 12 symbols in DC slot 1; another
      // accepted case would need its own. Symbols[12] was filled with 0x77, so a zero there shows
      // that the reader clears the unused rest of a slot.
      EXPECT_EQ(s->DCTableSpecs[1].Counts[15], 12);
      EXPECT_EQ(s->DCTableSpecs[1].Symbols[11], 11);
      EXPECT_EQ(s->DCTableSpecs[1].Symbols[12], 0);
    }
  }

  // Values run 1, 2, 3 and so on. The high four bits of the selector choose the entry size: 64
  // bytes for 8-bit entries, 128 for 16-bit ones.
  auto dqt = [](uint8_t selector, int32_t bytes) {
    Bytes p{selector};
    for (int i = 0; i < bytes; ++i) p.push_back(static_cast<uint8_t>(i + 1));
    return p;
  };
  const Case quant[] = {
      {"8-bit table 3", dqt(0x03, 64), kCodecOk},
      {"16-bit table 0", dqt(0x10, 128), kCodecOk},
      {"table 4", dqt(0x04, 64), kCodecNoQuantTable},
      {"a table past the payload", dqt(0x00, 63), kCodecNoQuantTable},
      {"a 16-bit table past the payload", dqt(0x11, 127), kCodecNoQuantTable},
  };
  for (const Case& t : quant) {
    SCOPED_TRACE(t.name);
    SegmentContext s(t.payload);
    EXPECT_EQ(ReadDQTSegment(s.context(), s->SegmentLength, s->DecoderWorkBuffer), t.status);
  }
  SegmentContext s(dqt(0x10, 128));
  ASSERT_EQ(ReadDQTSegment(s.context(), s->SegmentLength, s->DecoderWorkBuffer), kCodecOk);
  // Entries are read high byte first: bytes 1 and 2 form 0x0102, and bytes 127 and 128 form entry
  // 63.
  EXPECT_EQ(s->QuantTables[0].Values[0], 0x0102);
  EXPECT_EQ(s->QuantTables[0].Values[63], (127 << 8) | 128);
}

// A DQT writes only the context's own tables: a built-in table is copied
// in first, and a reference into read-only data is replaced.
TEST(SegmentReader, QuantisationTablesAreTheContexts) {
  SegmentContext s(Bytes(65, 9));
  s->ComponentCount = 1;
  // The index counts from 1, so 5 selects BuiltinGrayQuantTables[4]; 0 and 6, on either side of
  // the range, are refused further down.
  s->BuiltinQuantIndex = 5;
  ASSERT_EQ(SelectBuiltinGrayQuant(s.context()), kCodecOk);
  // The reference must point at the context's copy. If it pointed at the built-in table, the DQT
  // read next would be aimed at shared data.
  EXPECT_EQ(s->QuantTableRef[0], s->QuantTables[0].Values);
  s.Set(Bytes(65, 0) /* table 0 of zeros */);
  // Byte 0 is the selector, so this is the first entry of table 0.
  s->DecoderWorkBuffer[1] = 42;
  ASSERT_EQ(ReadDQTSegment(s.context(), 65, s->DecoderWorkBuffer), kCodecOk);
  EXPECT_EQ(s->QuantTables[0].Values[0], 42);
  EXPECT_EQ(BuiltinGrayQuantTables[4].Values[0], 4) << "the built-in table is unchanged";

  // Stands for a reference set up elsewhere. After the DQT for table 1 it must point at the
  // context's own storage, and the constant must keep its 16.
  s->QuantTableRef[1] = AnnexKLuminanceQuant;
  s.Set(Bytes{0x01} + Bytes(64, 7));
  ASSERT_EQ(ReadDQTSegment(s.context(), 65, s->DecoderWorkBuffer), kCodecOk);
  EXPECT_EQ(s->QuantTableRef[1], s->QuantTables[1].Values);
  EXPECT_EQ(s->QuantTables[1].Values[5], 7);
  EXPECT_EQ(AnnexKLuminanceQuant[0], 16);

  for (int32_t index : {0, 6}) {
    s->BuiltinQuantIndex = index;
    EXPECT_EQ(SelectBuiltinGrayQuant(s.context()), kCodecNoQuantTable) << index;
  }
  s->BuiltinQuantIndex = 1;
  // The index is now in range, so the refusal comes from the precision.
  s->Precision = 12;
  EXPECT_EQ(SelectBuiltinGrayQuant(s.context()), kCodecNoQuantTable);
}

// The references as they were before the step: Tq 1, 0, 0 gives component
// 0 table 1 and components 1 and 2 table 0; a second call changes nothing.
TEST(SegmentReader, AssignComponentTableRefsReadsTheOldReferences) {
  SegmentContext s({});
  ThreeComponents(s.context());
  // Updating the references in place would go wrong here: once component 0 refers to table 1,
  // component 1, looking up slot 0, would find table 1 instead of table 0.
  const int32_t tq[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    s->QuantTableIds[i] = tq[i];
    s->DCTableIds[i] = i == 0 ? 0 : 1;
    s->ACTableIds[i] = i == 0 ? 1 : 0;
  }
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(AssignContextTableRefs(s.context()), kCodecOk);
    EXPECT_EQ(s->QuantTableRef[0], s->QuantTables[1].Values);
    EXPECT_EQ(s->QuantTableRef[1], s->QuantTables[0].Values);
    EXPECT_EQ(s->QuantTableRef[2], s->QuantTables[0].Values);
    EXPECT_EQ(s->DCTableRef[1], reinterpret_cast<const uint8_t*>(&s->DCTableSpecs[1]));
    EXPECT_EQ(s->ACTableRef[0], reinterpret_cast<const uint8_t*>(&s->ACTableSpecs[1]));
    // The identifiers become 0, 1, 2 along with the references, so a second pass maps each
    // component to itself. Had they stayed 1, 0, 0, that pass would give component 0 table 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->QuantTableIds[i], i);
  }
  s->ComponentCount = 5;
  EXPECT_EQ(ResetComponentIds(s.context()), kCodecPartialScan);
  s->ComponentCount = 3;
  EXPECT_EQ(ResetComponentIds(s.context()), kCodecOk);
  // 255 is the identifier that the scan header test uses for a table block without a frame header.
  EXPECT_EQ(s->ComponentIds[2], 255);
}

// A scan that needs a table no segment (or built-in table) defined fails
// before its tables are derived.
TEST(SegmentReader, ScanTablesMustBeDefined) {
  // `tq`, `td` and `ta` are the quantisation, DC and AC table numbers that the component asks for.
  struct Case {
    const char* name;
    int32_t tq, td, ta;
    uint32_t flags;
    CodecStatus status;
  };
  const Case cases[] = {
      {"all defined", 0, 0, 0, 0, kCodecOk},
      {"quantisation table 1", 1, 0, 0, 0, kCodecNoQuantTable},
      {"DC table 2", 0, 2, 0, 0, kCodecBadDCTable},
      {"AC table 3", 0, 0, 3, 0, kCodecBadACTable},
      {"the built-in tables, DC 1", 0, 1, 0, kFlagAVI1Fields, kCodecOk},
      {"the built-in tables, AC 2", 0, 0, 2, kFlagAVI1Fields, kCodecBadACTable},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    StreamBuilder b;
    // The stream defines quantisation table 0 only, and below at most DC and AC table 0, so any
    // other number in a case refers to something no segment supplied.
    b.SOI().DQT(0, 3).SOF(0xC0, 8, 8, 8, {{1, 1, 1, t.tq}});
    // With this flag the stream carries no Huffman tables and relies on the built-in ones, which
    // cover DC table 1 but not AC table 2.
    if (!(t.flags & kFlagAVI1Fields)) {
      b.DHT({{0x00, AnnexKLuminanceDC.Counts}, {0x10, AnnexKLuminanceAC.Counts}});
    }
    b.SOS({{1, t.td, t.ta}}).Raw({0x12, 0xFF, 0xD9});
    DecoderContext c(b.bytes());
    // The flag has to be in place before the headers are read, since the check for missing tables
    // happens during that call.
    c->CodecFlags |= t.flags;
    EXPECT_EQ(ReadJPEGHeaders(c.context()), t.status);
  }
}

}  // namespace
