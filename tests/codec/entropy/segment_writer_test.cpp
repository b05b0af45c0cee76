#include "codec/segment_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_heap.h"
#include "entropy_test_support.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

using entropy_test::PrepareFrame;
using entropy_test::TestStream;
using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }
void Append(Bytes& out, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
void Append16(Bytes& out, uint32_t v) { Append(out, {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}); }

CodecStatus WriteFullHeader(TestStream& stream) {
  CodecStatus status = WriteHeaderSegments(stream.context());
  if (status == kCodecOk) status = WriteSOFSegment(stream.context());
  if (status == kCodecOk) status = WriteSOSSegment(stream.context(), &stream->Scans[0]);
  if (status == kCodecOk) status = FlushOutputWindow(stream.context());
  return status;
}

void AppendQuantTable(Bytes& out, uint8_t id, const int32_t* base, int32_t factor) {
  out.push_back(id);
  for (int k = 0; k < 64; ++k) {
    const uint32_t q = static_cast<uint32_t>(factor) * static_cast<uint32_t>(base[ZigzagOrder[k]]) / 50;
    out.push_back(static_cast<uint8_t>(q < 2 ? 2 : (q > 255 ? 255 : q)));
  }
}

// The header the MJPEG transform's streams begin with.
Bytes TransformHeader(uint8_t lumaSampling, int32_t width, int32_t height, uint16_t xDensity,
                      uint16_t yDensity, int32_t factor, bool oneTable) {
  Bytes out;
  Append(out, {0xFF, 0xD8});
  Append(out, {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02, 0x01});
  Append16(out, xDensity);
  Append16(out, yDensity);
  Append(out, {0x00, 0x00});
  Append(out, {0xFF, 0xFE, 0x00, 0x12});
  Append(out, "TULMSUITE v21.0", 16);
  Append(out, {0xFF, 0xDB});
  Append16(out, oneTable ? 0x43 : 0x84);
  AppendQuantTable(out, 0, OwnLuminanceQuantBase, factor);
  if (!oneTable) AppendQuantTable(out, 1, OwnChrominanceQuantBase, factor);
  const uint8_t chromaQ = oneTable ? 0 : 1;
  Append(out, {0xFF, 0xC0, 0x00, 0x11, 0x08});
  Append16(out, static_cast<uint32_t>(height));
  Append16(out, static_cast<uint32_t>(width));
  Append(out, {0x03, 0x01, lumaSampling, 0x00, 0x02, 0x11, chromaQ, 0x03, 0x11, chromaQ});
  Append(out, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00});
  return out;
}

TEST(SegmentWriter, TransformHeaderByteForByte) {
  const struct {
    const char* name;
    int32_t layout;
    uint8_t sampling;
    int32_t factor;
    size_t length;
  } cases[] = {
      {"4:4:4", 2, 0x11, 50, 207},
      {"4:2:2", 1, 0x21, 17, 207},
      {"4:2:0", 3, 0x22, 255, 207},
      // Qualities 99 and 100: both scaled tables are all 2s, and the
      // identical tables are written once.
      {"4:2:0, all 2s", 3, 0x22, 2, 142},
      {"4:2:2, all 2s", 1, 0x21, 5, 142},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStream stream(4096, 0, c.layout);
    stream->DensityUnit = 1;
    stream->XDensity = 72;
    stream->YDensity = 300;
    PrepareFrame(stream, 1920, 1080, c.factor);
    ASSERT_EQ(WriteFullHeader(stream), kCodecOk);
    const Bytes expected = TransformHeader(c.sampling, 1920, 1080, 72, 300, c.factor, c.length == 142);
    EXPECT_EQ(expected.size(), c.length);
    EXPECT_EQ(stream.Committed(), expected);
    EXPECT_EQ(stream->BytesWritten, c.length);
  }
}

TEST(SegmentWriter, FinishStreamEndsWithEOI) {
  TestStream stream(4096, 0, 2);
  PrepareFrame(stream, 16, 16, 50);
  ASSERT_EQ(WriteStreamHeader(stream.context(), 0), kCodecOk);
  stream->Writer.stuffBytes = 1;
  ASSERT_EQ(StartBitWriter(stream.context()), kCodecOk);
  ASSERT_EQ(PutBits(stream.context(), 0b110, 3), kCodecOk);
  ASSERT_EQ(FinishStream(stream.context()), kCodecOk);
  ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
  // Without the full header: SOI, SOF, SOS only; then the data and EOI.
  Bytes expected = {0xFF, 0xD8, 0xFF, 0xC0};
  const Bytes all = stream.Committed();
  ASSERT_EQ(all.size(), 2u + 19u + 14u + 1u + 2u);
  EXPECT_EQ(Bytes(all.begin(), all.begin() + 4), expected);
  EXPECT_EQ(Bytes(all.end() - 3, all.end()), (Bytes{0xDF, 0xFF, 0xD9}));
  EXPECT_EQ(stream->BytesWritten, all.size());
}

TEST(SegmentWriter, HuffmanTablesAreWrittenAndCountedByClass) {
  TestStream stream(4096, 0, 2);
  PrepareFrame(stream, 64, 48, 50, 0);
  ASSERT_EQ(WriteFullHeader(stream), kCodecOk);
  Bytes dht = {0xFF, 0xC4};
  Append16(dht, 2 + 4 * 17 + 12 + 12 + 162 + 162);
  const struct {
    uint8_t id;
    const void* spec;
    size_t symbols;
  } tables[] = {{0x00, &AnnexKLuminanceDC, 12}, {0x01, &AnnexKChrominanceDC, 12},
                {0x10, &AnnexKLuminanceAC, 162}, {0x11, &AnnexKChrominanceAC, 162}};
  for (const auto& t : tables) {
    dht.push_back(t.id);
    Append(dht, t.spec, 16 + t.symbols);
    EXPECT_EQ(CountHuffmanCodes(static_cast<const uint8_t*>(t.spec)), static_cast<int32_t>(t.symbols));
  }
  const Bytes all = stream.Committed();
  // After SOI, APP0, COM and DQT; before SOF0.
  const size_t at = 2 + 18 + 20 + 134;
  ASSERT_GE(all.size(), at + dht.size() + 2);
  EXPECT_EQ(Bytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + dht.size())), dht);
  EXPECT_EQ(all[at + dht.size() + 1], kMarkerSOF0);
}

TEST(SegmentWriter, ThirdDCTableMakesTheFrameExtended) {
  TestStream stream(4096, 0, 2);
  PrepareFrame(stream, 8, 8, 50, 0);
  stream->DCTableRef[2] = reinterpret_cast<const uint8_t*>(&LosslessDC9);
  ASSERT_EQ(WriteFullHeader(stream), kCodecOk);
  const Bytes all = stream.Committed();
  // DHT: three DC tables (0, 1, 2) and two AC tables.
  const size_t dht = 2 + 18 + 20 + 134;
  ASSERT_EQ(all[dht + 1], kMarkerDHT);
  EXPECT_EQ((all[dht + 2] << 8) | all[dht + 3], 2 + 5 * 17 + 12 + 12 + 9 + 162 + 162);
  EXPECT_EQ(all[dht + 4 + 17 + 12 + 17 + 12], 0x02);
  const size_t sof = all.size() - 14 - 19;
  EXPECT_EQ(all[sof + 1], kMarkerSOF1);
  const Bytes sos(all.end() - 14, all.end());
  EXPECT_EQ(sos, (Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x21, 0x00, 0x3F, 0x00}));
}

TEST(SegmentWriter, QuantisationValuesAbove255AreWrittenAs255) {
  TestStream stream(4096, 0, 0);
  stream->CodecFlags |= kFlagNoAPPn;
  PrepareFrame(stream, 8, 8, 255);
  // Annex K bases reach 121: a factor of 255 scales them past 8 bits.
  ASSERT_EQ(ScaleQuantTable(AnnexKLuminanceQuant, 255, &stream->QuantTables[0]), kCodecOk);
  ASSERT_EQ(WriteDQTSegment(stream.context()), kCodecOk);
  ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
  Bytes expected = {0xFF, 0xDB, 0x00, 0x43};
  AppendQuantTable(expected, 0, AnnexKLuminanceQuant, 255);
  EXPECT_EQ(stream.Committed(), expected);
  EXPECT_GT(stream->QuantTables[0].Values[63], 255);  // the scaling stays as it is
}

TEST(SegmentWriter, NITFHeaderGivesChrominanceItsOwnTable) {
  TestStream stream(4096, 0, 2);
  stream->RestartInterval = 4;  // the driver's one marker per MCU row
  PrepareFrame(stream, 32, 8, 2, kFlagNITF | kFlagNoDHT);
  ASSERT_EQ(WriteFullHeader(stream), kCodecOk);
  Bytes expected = {0xFF, 0xD8, 0xFF, 0xE6, 0x00, 0x19, 'N', 'I', 'T', 'F', 0, 0x02, 0x00, 'P',
                    0x00, 0x01, 0x00, 0x01, 0x01, 0x08, 0x00, 0x01, 0x00, 0x02, 0x08, 0x01,
                    0x01, 0x00, 0x00};
  Append(expected, {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x04});
  // One distinct table (all 2s) written as table 0 and table 1.
  Append(expected, {0xFF, 0xDB, 0x00, 0x84});
  AppendQuantTable(expected, 0, OwnLuminanceQuantBase, 2);
  AppendQuantTable(expected, 1, OwnLuminanceQuantBase, 2);
  Append(expected, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x20, 0x03,
                    0x00, 0x11, 0x00, 0x01, 0x11, 0x01, 0x02, 0x11, 0x01});
  Append(expected, {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00});
  EXPECT_EQ(stream.Committed(), expected);
}

TEST(SegmentWriter, DensityAbove65535DotsPerInchBecomesDotsPerCentimetre) {
  const struct {
    int32_t unit, x, y;
    int32_t unitOut, xOut, yOut;
  } cases[] = {
      {1, 65537, 300, 2, 25802, 118},     // 65537 x 100 / 254 = 25801.97
      {1, 100, 70000, 2, 39, 27559},      // 39.37, 27559.05
      {1, 65535, 65535, 1, 65535, 65535}, // still fits
      {2, 70000, 10, 2, 65535, 10},       // already per cm: limited
      {1, 200000000, 5, 2, 65535, 2},     // converted, then limited
  };
  for (const auto& c : cases) {
    TestStream stream(256);
    stream->DensityUnit = c.unit;
    stream->XDensity = c.x;
    stream->YDensity = c.y;
    ASSERT_EQ(WriteJFIFSegment(stream.context()), kCodecOk);
    ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
    const Bytes all = stream.Committed();
    ASSERT_EQ(all.size(), 18u);
    EXPECT_EQ(all[11], c.unitOut);
    EXPECT_EQ((all[12] << 8) | all[13], c.xOut);
    EXPECT_EQ((all[14] << 8) | all[15], c.yOut);
    if (c.unit == 1 && c.unitOut == 2) {
      EXPECT_EQ(stream->DensityUnit, 2);  // stored back
      EXPECT_EQ(stream->XDensity, c.x > 65535 || c.y > 65535 ? (c.x * 100LL + 127) / 254 : c.x);
    }
  }
}

TEST(SegmentWriter, AVI1SegmentReplacesJFIFAndComment) {
  TestStream stream(4096, 0, 1);
  PrepareFrame(stream, 720, 240, 50, kFlagNoDHT | kFlagAVI1Fields | kFlagFirstField);
  ASSERT_EQ(WriteHeaderSegments(stream.context()), kCodecOk);
  ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
  const Bytes all = stream.Committed();
  // A field-coded frame carries DRI even without a restart interval.
  const Bytes avi1 = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0x01,
                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xDB};
  EXPECT_EQ(Bytes(all.begin(), all.begin() + static_cast<long>(avi1.size())), avi1);
  EXPECT_EQ(stream->AVI1SegmentOffset, 6u);
  EXPECT_EQ(all.size(), 20u + 6u + 134u);
}

Bytes g_payload;
CodecStatus g_callbackStatus = kCodecOk;
int32_t g_callbackMarker = 0;
CodecStatus PayloadCallback(CodecContext*, int32_t marker, int32_t* length, uint8_t** data) {
  g_callbackMarker = marker;
  *length = static_cast<int32_t>(g_payload.size());
  *data = static_cast<uint8_t*>(CodecAlloc(g_payload.size() + 1));
  if (!g_payload.empty()) std::memcpy(*data, g_payload.data(), g_payload.size());
  return g_callbackStatus;
}

TEST(SegmentWriter, CallbackPayloadsBecomeSegmentsAndAreFreed) {
  CountingHeap heap;
  const Bytes jpegThumb = {0xFF, 0xD8, 0x12, 0x34};
  const Bytes rgbThumb = {2, 1, 24, 1, 2, 3, 4, 5, 6};
  const Bytes paletteThumb = {1, 1, 8, 9};
  const struct {
    const char* name;
    uint8_t code;
    Bytes payload;
    Bytes expected;
  } cases[] = {
      {"JPEG thumbnail", kMarkerAPP0, jpegThumb,
       {0xFF, 0xE0, 0x00, 0x0C, 'J', 'F', 'X', 'X', 0, 0x10, 0xFF, 0xD8, 0x12, 0x34}},
      {"RGB thumbnail", kMarkerAPP0, rgbThumb,
       {0xFF, 0xE0, 0x00, 0x13, 'J', 'F', 'X', 'X', 0, 0x13, 2, 1, 2, 1, 24, 1, 2, 3, 4, 5, 6}},
      {"other thumbnail", kMarkerAPP0, paletteThumb,
       {0xFF, 0xE0, 0x00, 0x0E, 'J', 'F', 'X', 'X', 0, 0x11, 1, 1, 1, 1, 8, 9}},
      {"no thumbnail", kMarkerAPP0, {}, {}},
      {"Exif", kMarkerAPP1, {7, 8}, {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 7, 8}},
      {"another APPn", 0xE5, {1, 2, 3}, {0xFF, 0xE5, 0x00, 0x05, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStream stream(1024);
    stream->APPnEnable = 1;
    stream->APPnCallback = PayloadCallback;
    g_payload = c.payload;
    const size_t live = heap.Live();  // the context's own blocks
    ASSERT_EQ(WriteAPPnSegment(stream.context(), c.code), kCodecOk);
    ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
    Bytes all = stream.Committed();
    if (c.code == kMarkerAPP0) all.erase(all.begin(), all.begin() + 18);  // the JFIF segment
    EXPECT_EQ(all, c.expected);
    EXPECT_EQ(g_callbackMarker, c.code);
    EXPECT_EQ(heap.Live(), live);
  }
}

TEST(SegmentWriter, PayloadTooLongForASegmentIsRefused) {
  CountingHeap heap;
  // The Exif segment's length field counts 8 bytes besides the payload.
  for (int32_t n : {65527, 65528, 70000}) {
    SCOPED_TRACE(n);
    TestStream stream(1 << 17);
    stream->APPnCallback = PayloadCallback;
    g_payload.assign(static_cast<size_t>(n), 0x5A);
    const size_t live = heap.Live();
    const CodecStatus status = WriteAPPnSegment(stream.context(), kMarkerAPP1);
    ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
    if (n == 65527) {
      EXPECT_EQ(status, kCodecOk);
      EXPECT_EQ(stream.Committed().size(), 2u + 65535u);
    } else {
      EXPECT_EQ(status, kCodecBadArgument);
      EXPECT_TRUE(stream.Committed().empty());
    }
    EXPECT_EQ(heap.Live(), live);
  }
  g_payload.clear();
}

TEST(SegmentWriter, CallbackFailureIsReturnedAndItsPayloadFreed) {
  CountingHeap heap;
  TestStream stream(1024);
  stream->APPnCallback = PayloadCallback;
  g_payload = {1, 2};
  g_callbackStatus = -1;
  const size_t live = heap.Live();
  EXPECT_EQ(WriteAPPnSegment(stream.context(), kMarkerAPP1), -1);
  g_callbackStatus = kCodecOk;
  EXPECT_EQ(heap.Live(), live);
}

TEST(SegmentWriter, UserCommentAndAdobeSegments) {
  TestStream stream(4096, 0, 0);
  stream->UserCOMRecord = "hello";
  PrepareFrame(stream, 8, 8, 50, kFlagNoDHT | kFlagNoAPPn);
  ASSERT_EQ(WriteHeaderSegments(stream.context()), kCodecOk);
  ASSERT_EQ(WriteAPPnSegment(stream.context(), kMarkerAPP14), kCodecOk);
  ASSERT_EQ(FlushOutputWindow(stream.context()), kCodecOk);
  const Bytes all = stream.Committed();
  // SOI, DQT, the user comment, then the Adobe segment.
  ASSERT_EQ(all.size(), 2u + 69u + 9u + 16u);
  EXPECT_EQ(Bytes(all.begin() + 71, all.begin() + 80), (Bytes{0xFF, 0xFE, 0x00, 0x07, 'h', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(Bytes(all.begin() + 80, all.end()),
            (Bytes{0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x80, 0x00, 0x00, 0x00, 0x00}));
}

TEST(SegmentWriter, LosslessFrameHasNoQuantisationTables) {
  TestStream stream(4096, 0, 9);
  PrepareFrame(stream, 10, 7, 0, kFlagLossless | kFlagNoAPPn);
  ASSERT_EQ(WriteFullHeader(stream), kCodecOk);
  Bytes expected = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 2 + 17 + 9, 0x00};
  Append(expected, &LosslessDC9, 16 + 9);
  Append(expected, {0xFF, 0xC3, 0x00, 0x0B, 0x08, 0x00, 0x07, 0x00, 0x0A, 0x01, 0x01, 0x11, 0x00});
  Append(expected, {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00});
  EXPECT_EQ(stream.Committed(), expected);
}

TEST(SegmentWriter, RefusesWhatAHeaderCannotHold) {
  {
    TestStream stream(4096, 0, 1);
    PrepareFrame(stream, 65536, 16, 50);
    ASSERT_EQ(WriteDQTSegment(stream.context()), kCodecOk);
    EXPECT_EQ(WriteSOFSegment(stream.context()), kCodecBadArgument);
    stream->BandWidth = 65535;
    stream->BandHeight = 70000;
    EXPECT_EQ(WriteSOFSegment(stream.context()), kCodecBadArgument);
    stream->BandHeight = 65535;
    EXPECT_EQ(WriteSOFSegment(stream.context()), kCodecOk);
  }
  for (int32_t layout : {13, 14, 17}) {
    TestStream stream(4096);
    stream->SamplingLayoutIndex = layout;
    EXPECT_EQ(WriteHeaderSegments(stream.context()), kCodecUnknownLayout);
    EXPECT_EQ(stream->BytesWritten, 0u);
  }
  {
    TestStream stream(4096);
    ScanSpec scan{{0, 1, 2, 3}, 5, 0, 63, 0, 0, 0};
    EXPECT_EQ(WriteSOSSegment(stream.context(), &scan), kCodecNotRecognised);
    scan.Ns = 1;
    scan.ComponentIndex[0] = 4;
    EXPECT_EQ(WriteSOSSegment(stream.context(), &scan), kCodecNotRecognised);
  }
}

TEST(SegmentWriter, ProgressiveScansCarryOnlyTheTablesTheyUse) {
  TestStream stream(4096, 0, 2);
  PrepareFrame(stream, 8, 8, 50, 0);
  stream->CodecFlags |= kFlagProgressive;
  const struct {
    ScanSpec scan;
    int32_t dhtLength;  // 0: no segment
  } cases[] = {
      {{{0, 1, 2, 0}, 3, 0, 0, 0, 1, 1}, 2 + 2 * 17 + 12 + 12},  // DC first: two DC tables
      {{{2, 0, 0, 0}, 1, 1, 63, 0, 0, 1}, 2 + 17 + 162},         // Cr AC: one AC table
      {{{0, 1, 2, 0}, 3, 0, 0, 1, 0, 1}, 0},                     // DC refinement: none
  };
  for (const auto& c : cases) {
    TestStream out(4096, 0, 2);
    std::memcpy(out.context()->DCTableRef, stream->DCTableRef, sizeof stream->DCTableRef);
    std::memcpy(out.context()->ACTableRef, stream->ACTableRef, sizeof stream->ACTableRef);
    out->CodecFlags = stream->CodecFlags;
    ASSERT_EQ(WriteDHTSegment(out.context(), &c.scan), kCodecOk);
    ASSERT_EQ(FlushOutputWindow(out.context()), kCodecOk);
    const Bytes all = out.Committed();
    if (c.dhtLength == 0) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ((all[2] << 8) | all[3], c.dhtLength);
    EXPECT_EQ(all.size(), static_cast<size_t>(c.dhtLength) + 2);
  }
}

}  // namespace
