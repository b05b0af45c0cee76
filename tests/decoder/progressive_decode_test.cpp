// Progressive decoding: the project's progressive streams (every scan script,
// every sampling, restart intervals, odd sizes) decode to the bitmap of its
// baseline stream of the same image, byte for byte, at every SIMD level, cut
// regions included; rows appear only in the pass the display rule asks for;
// the block decoders on hand-built scans (end-of-band runs, zero runs,
// refinements of either sign, runs past the band, S = 2); and a header alone
// makes no store.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/band_plan.h"
#include "codec/coefficient_store.h"
#include "codec/codec_heap.h"
#include "codec/compress_entry.h"
#include "codec/scan_script.h"
#include "codec/standard_tables.h"
#include "decoder/decompress_entry.h"
#include "decoder/decoder_driver.h"
#include "decoder/progressive_decoder.h"
#include "decompress_test_support.h"
#include "decoder_test_support.h"
#include "tests/codec/driver/test_frames.h"

namespace {

using decompress_test::AtEveryLevel;
using decompress_test::Call;
using decompress_test::Decompress;
using decompress_test::Result;
using decoder_test::Bytes;
using testframes::Image;

constexpr uint32_t kProgressive = 0x4;
constexpr int32_t kFactor = 40;

constexpr auto Photo = testframes::AstronautTiled;

// The project's stream of the image: progressive with `scans` scans, or
// baseline (0).
Bytes Code(const testframes::Bitmap& bm, int32_t code, int32_t scans, CompressTestSettings settings = {}) {
  if (scans != 0) {
    settings.CodecFlags |= kProgressive;
    settings.ScanCountRequest = scans;
  }
  SetCompressTestSettings(&settings);
  const testframes::Compressed out = testframes::CompressBitmap(bm, code, kFactor);
  SetCompressTestSettings(nullptr);
  EXPECT_EQ(out.status, kCodecImageComplete);
  return out.bytes;
}

struct Frame {
  const char* what;
  testframes::Input input;
  int32_t code;
  int32_t bits;
};
const Frame kFrames[] = {
    {"gray", testframes::Input::Gray8, 10, 8},
    {"4:4:4", testframes::Input::RGB24, 10, 24},
    {"4:2:2", testframes::Input::RGB24, 23, 24},
    {"4:2:0", testframes::Input::RGB24, 21, 24},
};

testframes::Bitmap BitmapOf(const Frame& f, int w, int h) {
  Image image = Photo(w, h);
  if (f.bits == 8) image = testframes::ToGray(image);
  return testframes::MakeBitmap(image, f.input);
}

// The project's streams leave the standard tables out: format code -10
// supplies them.
Result DecodeStream(const Bytes& stream, int w, int h, int bits) {
  Call call{w, -h, bits};
  call.formatCode = -10;
  return Decompress(stream, call);
}

TEST(ProgressiveDecode, EveryScriptOfTheProjectGivesItsBaselineBitmap) {
  const int sizes[][2] = {{61, 45}, {33, 17}, {1, 1}};
  for (const Frame& f : kFrames) {
    for (const auto& size : sizes) {
      const testframes::Bitmap bm = BitmapOf(f, size[0], size[1]);
      AtEveryLevel([&](int level) {
        // The encoder's transform differs by level too: both streams at this one.
        const Result reference = DecodeStream(Code(bm, f.code, 0), size[0], size[1], f.bits);
        ASSERT_EQ(reference.status, kCodecImageComplete);
        for (int32_t n = 1; n <= kBuiltinScriptCount; ++n) {
          const Result r = DecodeStream(Code(bm, f.code, n), size[0], size[1], f.bits);
          const std::string what = std::string(f.what) + " " + std::to_string(size[0]) + "x" +
                                   std::to_string(size[1]) + ", " + std::to_string(n) + " scans, level " +
                                   std::to_string(level);
          ASSERT_EQ(r.status, kCodecImageComplete) << what;
          EXPECT_TRUE(r.bitmap == reference.bitmap) << what;
        }
      });
    }
  }
}

TEST(ProgressiveDecode, RestartIntervalsAndBandPlansOfTheProjectGiveItsBaselineBitmap) {
  const CompressTestSettings settings[] = {
      {0, 1, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0}, {3000, 3, 0, 0, 0, 0}, {0, 0, 0, 0, kFlagNITF, 0}};
  for (const Frame& f : {kFrames[0], kFrames[3]}) {
    const testframes::Bitmap bm = BitmapOf(f, 101, 75);
    const Result reference = DecodeStream(Code(bm, f.code, 0), 101, 75, f.bits);
    ASSERT_EQ(reference.status, kCodecImageComplete);
    for (const CompressTestSettings& s : settings) {
      for (int32_t n : {1, 2, 5, 10}) {
        const Result r = DecodeStream(Code(bm, f.code, n, s), 101, 75, f.bits);
        const std::string what = std::string(f.what) + ", restart " + std::to_string(s.RestartInterval) + ", " +
                                 std::to_string(n) + " scans";
        ASSERT_EQ(r.status, kCodecImageComplete) << what;
        EXPECT_TRUE(r.bitmap == reference.bitmap) << what;
      }
    }
  }
}

// The driver's road over a stream, call by call: the pass in which a row of
// the bitmap first changes (1 for the first scan's pass, kFinalPass for the
// output pass after the scans), and the bitmap.
constexpr int kFinalPass = 1000;
struct Passes {
  CodecStatus status = 0;
  int firstWritten = 0;  // 0: no row written
  int scanPasses = 0;
  Bytes pixels;
};

// With bandBytes, the image is one band of that many bytes, from the first
// scan's data to the end, as a caller's band tables give it: the input's
// last window then ends the band.
uint64_t& BandBytes() {
  static uint64_t bytes = 0;
  return bytes;
}
CodecStatus OneBand(CodecContext* context, int32_t marker, int32_t, uint8_t*) {
  if (marker != 0xC2 || AllocBandTables(context, 1) != kCodecOk) return kCodecOk;
  context->BandSizes[0] = BandBytes();
  context->BandOffsets[0] = 0;
  return kCodecOk;
}

Passes DecodeByPasses(const Bytes& stream, int width, int height, int bytesPerPixel, int32_t formatCode,
                      uint64_t bandBytes = 0) {
  Passes out;
  Bytes data = stream;
  CodecContext* c = AllocCodecContext();
  c->SIMDLevel = GetSIMDLevel();
  out.status = SetupMemoryDecompress(c, data.data(), formatCode, static_cast<uint32_t>(data.size()), 0, height, nullptr);
  BandBytes() = bandBytes;
  if (bandBytes != 0) c->MarkerCallback = OneBand;
  if (out.status == kCodecOk) out.status = StartDecompress(c);
  const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
  out.pixels.assign(stride * height, 0x5A);
  const Bytes untouched = out.pixels;
  std::vector<uint8_t*> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[y] = &out.pixels[y * stride];
  int pass = 0;
  for (int calls = 0; out.status == kCodecOk && calls < 100000; ++calls) {
    if (c->BandLeft == 0 && c->BandTop == 0) {
      if (c->CodecState == kCodecDecoding) out.scanPasses = ++pass;
      if (c->CodecState == kCodecOutputPass) pass = kFinalPass;
    }
    int32_t rect[4] = {};
    out.status = DecompressRows(c, rows.data(), rect);
    if (out.firstWritten == 0 && out.pixels != untouched) out.firstWritten = pass;
    if (out.status == kCodecOk && rect[kRectLeft] >= rect[kRectRight]) break;
  }
  FreeCodecContext(c);
  FreeRawBlock(c);
  return out;
}

size_t ScanCount(const Bytes& stream) {
  size_t n = 0;
  for (const testframes::Segment& s : testframes::ParseMarkers(stream)) n += s.marker == 0xDA;
  return n;
}

// ScanCountRequest 1 shows only the scan that completes every coefficient;
// when the data ends before it, the rows come in the output pass.
TEST(ProgressiveDecode, ScanCountRequestOneWritesNoRowBeforeTheFinalPass) {
  const testframes::Bitmap bm = BitmapOf(kFrames[3], 61, 45);
  const Bytes stream = Code(bm, kFrames[3].code, 10);
  const Result reference = DecodeStream(Code(bm, kFrames[3].code, 0), 61, 45, 24);
  const Passes whole = DecodeByPasses(stream, 61, 45, 3, -10);
  ASSERT_EQ(whole.status, kCodecOk);
  EXPECT_EQ(static_cast<size_t>(whole.scanPasses), ScanCount(stream));
  EXPECT_EQ(static_cast<size_t>(whole.firstWritten), ScanCount(stream));
  for (int y = 0; y < 45; ++y) {
    EXPECT_EQ(0, std::memcmp(&whole.pixels[static_cast<size_t>(y) * 61 * 3], reference.Row({61, -45, 24}, y), 61 * 3))
        << "row " << y;
  }

  // Cut inside the fourth scan's data.
  const std::vector<testframes::Segment> segments = testframes::ParseMarkers(stream);
  size_t scans = 0, dataStart = 0, dataEnd = 0;
  for (const testframes::Segment& s : segments) {
    if (dataStart != 0 && dataEnd == 0) dataEnd = s.offset;
    if (s.marker == 0xDA && ++scans == 4) dataStart = s.offset + 4 + s.body.size();
  }
  ASSERT_LT(dataStart, dataEnd);
  const Bytes cut(stream.begin(), stream.begin() + static_cast<long>((dataStart + dataEnd) / 2));
  const Passes truncated = DecodeByPasses(cut, 61, 45, 3, -10);
  ASSERT_EQ(truncated.status, kCodecOk);
  EXPECT_EQ(truncated.scanPasses, 4);
  EXPECT_EQ(truncated.firstWritten, kFinalPass);
}

// A one-component scan codes whole rows of its blocks: a caller region
// narrower than the image cannot take it (-45), an interleaved scan can.
TEST(ProgressiveDecode, ChunksNarrowerThanTheImageRefuseOneComponentScans) {
  const testframes::Bitmap bm = BitmapOf(kFrames[3], 61, 45);
  const Bytes stream = Code(bm, kFrames[3].code, 10);
  Bytes data = stream;
  CodecContext* c = AllocCodecContext();
  c->SIMDLevel = GetSIMDLevel();
  ASSERT_EQ(SetupMemoryDecompress(c, data.data(), -10, static_cast<uint32_t>(data.size()), 0, 45, nullptr), kCodecOk);
  c->BufferWidth = 32;
  c->BufferHeight = 16;
  ASSERT_EQ(StartDecompress(c), kCodecOk);
  ASSERT_LT(c->ChunkWidth, 61);
  Bytes pixels(61 * 3 * 45);
  std::vector<uint8_t*> rows(45);
  for (int y = 0; y < 45; ++y) rows[y] = &pixels[static_cast<size_t>(y) * 61 * 3];
  CodecStatus status = kCodecOk;
  int passes = 0;
  for (int calls = 0; status == kCodecOk && calls < 1000; ++calls) {
    if (c->BandLeft == 0 && c->BandTop == 0) ++passes;
    int32_t rect[4] = {};
    status = DecompressRows(c, rows.data(), rect);
    if (status == kCodecOk && rect[kRectLeft] >= rect[kRectRight]) break;
  }
  EXPECT_EQ(status, kCodecBandNotMCUMultiple);
  EXPECT_EQ(passes, 2) << "the first scan, of the DC coefficients of every component, decodes";
  EXPECT_EQ(c->CodecState, kCodecIdle);
  FreeCodecContext(c);
  FreeRawBlock(c);
}

// --- The block decoders on hand-built scans ----------------------------------

// Bits of entropy-coded data, 0xFF bytes stuffed, padded with ones.
class Bits {
 public:
  void Put(uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = (byte_ << 1) | ((value >> i) & 1);
      if (++count_ == 8) {
        bytes_.push_back(static_cast<uint8_t>(byte_));
        if (byte_ == 0xFF) bytes_.push_back(0);
        byte_ = 0;
        count_ = 0;
      }
    }
  }
  void Code(const HuffmanEncodeTable& table, int symbol) {
    ASSERT_NE(table.Codes[symbol].Length, 0) << symbol;
    Put(static_cast<uint32_t>(table.Codes[symbol].Code), table.Codes[symbol].Length);
  }
  // A DC difference: its category's code, then the value bits.
  void Difference(const HuffmanEncodeTable& table, int value) {
    int category = 0;
    for (int magnitude = value < 0 ? -value : value; magnitude; magnitude >>= 1) ++category;
    Code(table, category);
    Put(static_cast<uint32_t>(value >= 0 ? value : value + (1 << category) - 1), category);
  }
  // The data, then EOI and two bytes the reader's first window needs.
  Bytes Finish() {
    while (count_ != 0) Put(1, 1);
    Bytes out = bytes_;
    for (uint8_t b : {0xFF, 0xD9, 0x00, 0x00}) out.push_back(b);
    return out;
  }

 private:
  Bytes bytes_;
  uint32_t byte_ = 0;
  int count_ = 0;
};

// An AC table with end-of-band runs and a size-2 symbol for the refinement
// case: seven 3-bit codes and one of 4 bits (no code of all ones).
const uint8_t kACSpec[16 + 8] = {0, 0, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x00, 0x01, 0x02, 0x10, 0x11, 0x21, 0x51, 0xF0};

using BlockValues = std::vector<std::pair<int, int>>;  // (zigzag index, value)

struct BlockCase {
  const char* name;
  int ss, se, ah, al;
  std::vector<BlockValues> before;  // one entry per block
  void (*bits)(Bits&, const HuffmanEncodeTable& dc, const HuffmanEncodeTable& ac);
  std::vector<BlockValues> after;
  CodecStatus status;  // of the last block
};

const BlockCase kBlockCases[] = {
    {"DC first scan at Al 1 stores twice the predictor", 0, 0, 0, 1, {{}, {}},
     [](Bits& b, const HuffmanEncodeTable& dc, const HuffmanEncodeTable&) {
       b.Difference(dc, 5);
       b.Difference(dc, -3);
     },
     {{{0, 10}}, {{0, 4}}}, kCodecOk},
    {"DC refinement sets bit 0 of either sign", 0, 0, 1, 0, {{{0, 10}}, {{0, -4}}, {{0, 6}}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable&) { b.Put(0b101, 3); },
     {{{0, 11}}, {{0, -4}}, {{0, 7}}}, kCodecOk},
    {"AC first: a value, sixteen zeros, a run of two, EOB", 1, 63, 0, 0, {{}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) {
       b.Code(ac, 0x01), b.Put(1, 1);
       b.Code(ac, 0xF0);
       b.Code(ac, 0x21), b.Put(0, 1);
       b.Code(ac, 0x00);
     },
     {{{1, 1}, {20, -1}}}, kCodecOk},
    {"AC first: an end-of-band run passes over the next blocks", 1, 63, 0, 2, {{}, {}, {}, {}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) {
       b.Code(ac, 0x11), b.Put(1, 1);
       b.Code(ac, 0x10), b.Put(1, 1);  // EOB1 with run bit 1: this block and two more
       b.Code(ac, 0x01), b.Put(0, 1);
       b.Code(ac, 0x00);
     },
     {{{2, 4}}, {}, {}, {{1, -4}}}, kCodecOk},
    {"AC first: a run past Se is -37", 1, 5, 0, 0, {{}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) { b.Code(ac, 0x51), b.Put(1, 1); }, {{}},
     kCodecBadHuffmanCode},
    {"AC first: no code is -37", 1, 63, 0, 0, {{}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable&) { b.Put(0xFF, 8); }, {{}},
     kCodecBadHuffmanCode},
    {"refinement: corrections, then a negative value on the zero after the run", 1, 63, 1, 0,
     {{{1, 2}, {3, -2}, {6, 4}}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) {
       b.Code(ac, 0x11), b.Put(0, 1);  // run 1, value -1
       b.Put(0b11, 2);                 // corrections of elements 1 and 3
       b.Code(ac, 0x00);               // EOB: element 6 takes its bit
       b.Put(1, 1);
     },
     {{{1, 3}, {3, -3}, {4, -1}, {6, 5}}}, kCodecOk},
    {"refinement: an end-of-band run reads each block's correction bits", 1, 63, 1, 0,
     {{{1, 2}}, {{2, -2}}, {{1, 2}, {5, 5}}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) {
       b.Code(ac, 0x10), b.Put(1, 1);  // three blocks
       b.Put(1, 1);
       b.Put(0, 1);
       b.Put(0b11, 2);  // element 5 has bit 0 already
     },
     {{{1, 3}}, {{2, -2}}, {{1, 3}, {5, 5}}}, kCodecOk},
    {"refinement: a run carried past Se drops its value and ends the band", 1, 3, 1, 0, {{}, {}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) {
       b.Code(ac, 0x51), b.Put(1, 1);
       b.Code(ac, 0x00);
     },
     {{}, {}}, kCodecOk},
    {"refinement: size 2 is -62", 1, 63, 1, 0, {{}},
     [](Bits& b, const HuffmanEncodeTable&, const HuffmanEncodeTable& ac) { b.Code(ac, 0x02), b.Put(3, 2); }, {{}},
     kCodecInputTooShort},
};

TEST(ProgressiveDecode, BlockDecodersOnHandBuiltScans) {
  const uint8_t* dcSpec = AnnexKLuminanceDC.Counts;
  HuffmanEncodeTable dcCodes, acCodes;
  ASSERT_EQ(BuildHuffmanEncodeTable(dcSpec, &dcCodes), kCodecOk);
  ASSERT_EQ(BuildHuffmanEncodeTable(kACSpec, &acCodes), kCodecOk);
  HuffmanDecodeTable* dc = nullptr;
  HuffmanDecodeTable* ac = nullptr;
  ASSERT_EQ(BuildHuffmanDecodeTable(dcSpec, kDCLookaheadBits, &dc, nullptr), kCodecOk);
  ASSERT_EQ(BuildHuffmanDecodeTable(kACSpec, kACLookaheadBits, &ac, nullptr), kCodecOk);
  for (const BlockCase& t : kBlockCases) {
    Bits bits;
    t.bits(bits, dcCodes, acCodes);
    decoder_test::DecoderContext context(bits.Finish());
    CodecContext* c = context.context();
    ASSERT_EQ(decoder_test::StartScan(c), kCodecOk) << t.name;
    c->ScanSs = t.ss, c->ScanSe = t.se, c->ScanAh = t.ah, c->ScanAl = t.al;
    c->EOBRun = 0;
    CodecStatus status = kCodecOk;
    for (size_t i = 0; i < t.before.size(); ++i) {
      decoder_test::Block block{};
      for (const auto& v : t.before[i]) block[v.first] = static_cast<int16_t>(v.second);
      status = t.ah == 0 ? DecodeProgressiveFirst(c, block.data(), &c->DCPredictors[0], dc, ac)
                         : DecodeProgressiveRefine(c, block.data(), ac);
      if (i + 1 < t.before.size()) {
        ASSERT_EQ(status, kCodecOk) << t.name << ", block " << i;
      }
      if (status != kCodecOk) break;
      decoder_test::Block expected{};
      for (const auto& v : t.after[i]) expected[v.first] = static_cast<int16_t>(v.second);
      EXPECT_EQ(block, expected) << t.name << ", block " << i;
    }
    EXPECT_EQ(status, t.status) << t.name;
    if (status == kCodecOk) {
      EXPECT_EQ(c->EOBRun, 0) << t.name << ": the run ends with the blocks";
    }
  }
  CodecFree(dc);
  CodecFree(ac);
}

// A scan whose data ends on a byte boundary with blocks of an end-of-band
// run still to come: the next scan's marker stands behind it, the data has
// not ended, and the scans after it are decoded.
TEST(ProgressiveDecode, AScanEndingOnAByteBoundaryInsideARunIsNotTheEndOfTheData) {
  HuffmanEncodeTable dcCodes, acCodes;
  ASSERT_EQ(BuildHuffmanEncodeTable(AnnexKLuminanceDC.Counts, &dcCodes), kCodecOk);
  ASSERT_EQ(BuildHuffmanEncodeTable(kACSpec, &acCodes), kCodecOk);
  Bits dcScan, acScan, refinement;
  dcScan.Difference(dcCodes, 3), dcScan.Difference(dcCodes, -1);
  // Eight bits: a value in the first block, then EOB1 with run bit 0 (this
  // block and the second).
  acScan.Code(acCodes, 0x01), acScan.Put(1, 1), acScan.Code(acCodes, 0x10), acScan.Put(0, 1);
  refinement.Put(0b11, 2);
  auto data = [](Bits& bits) {
    Bytes d = bits.Finish();
    d.resize(d.size() - 4);  // without the EOI the blocks test adds
    return d;
  };
  const Bytes ac = data(acScan);
  ASSERT_EQ(ac.size(), 1u);
  decoder_test::StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC2, 8, 8, 16, {{1, 1, 1, 0}});
  b.DHT({{0x00, AnnexKLuminanceDC.Counts}, {0x10, kACSpec}});
  b.SOS({{1, 0, 0}}, 0, 0, 0, 1);
  const size_t firstData = b.size();
  b.Raw(data(dcScan));
  b.SOS({{1, 0, 0}}, 1, 63, 0, 0).Raw(ac);
  b.SOS({{1, 0, 0}}, 0, 0, 1, 0).Raw(data(refinement)).EOI();
  // As one band, the whole rest of the stream is the input's last window.
  for (const uint64_t band : {static_cast<uint64_t>(0), static_cast<uint64_t>(b.size() - firstData)}) {
    const Passes passes = DecodeByPasses(b.bytes(), 16, 8, 1, 0, band);
    ASSERT_EQ(passes.status, kCodecOk) << band;
    EXPECT_EQ(passes.scanPasses, 3) << band;
  }
}

// 12-bit samples: two flat blocks of a SOF2 of precision 12 (a DC first scan
// at Al 1, its refinement, an AC scan of one run) give the bitmap of the
// same blocks in one sequential scan, as 16-bit words and packed pairs.
TEST(ProgressiveDecode, TwelveBitScansGiveTheSequentialBitmap) {
  HuffmanEncodeTable dcCodes, acCodes;
  ASSERT_EQ(BuildHuffmanEncodeTable(AnnexKLuminanceDC.Counts, &dcCodes), kCodecOk);
  ASSERT_EQ(BuildHuffmanEncodeTable(kACSpec, &acCodes), kCodecOk);
  // Odd, so that the refinement's bits are ones; at a step of 16 a DC unit is
  // two levels.
  const int32_t dc[2] = {13, -7};
  std::vector<decoder_test::Coefficients> blocks(2);
  for (size_t i = 0; i < 2; ++i) blocks[i] = {}, blocks[i][0] = dc[i];
  decoder_test::StreamBuilder sequential;
  sequential.SOI().DQT(0, 16).SOF(0xC1, 12, 8, 16, {{1, 1, 1, 0}}).StandardDHT().SOS({{1, 0, 0}});
  sequential.Raw(decoder_test::EncodeBlocks(blocks, AnnexKLuminanceDC.Counts, AnnexKLuminanceAC.Counts)).EOI();

  Bits first, refinement, ac;
  first.Difference(dcCodes, dc[0] >> 1), first.Difference(dcCodes, (dc[1] >> 1) - (dc[0] >> 1));
  refinement.Put(static_cast<uint32_t>(dc[0] & 1), 1), refinement.Put(static_cast<uint32_t>(dc[1] & 1), 1);
  ac.Code(acCodes, 0x10), ac.Put(0, 1);
  auto data = [](Bits& bits) {
    Bytes d = bits.Finish();
    d.resize(d.size() - 4);
    return d;
  };
  decoder_test::StreamBuilder progressive;
  progressive.SOI().DQT(0, 16).SOF(0xC2, 12, 8, 16, {{1, 1, 1, 0}});
  progressive.DHT({{0x00, AnnexKLuminanceDC.Counts}, {0x10, kACSpec}});
  progressive.SOS({{1, 0, 0}}, 0, 0, 0, 1).Raw(data(first));
  progressive.SOS({{1, 0, 0}}, 0, 0, 1, 0).Raw(data(refinement));
  progressive.SOS({{1, 0, 0}}, 1, 63, 0, 0).Raw(data(ac)).EOI();
  AtEveryLevel([&](int level) {
    for (const Call& call : {Call{16, 8, 16}, Call{16, -8, 12}}) {
      const Result reference = Decompress(sequential.bytes(), call);
      ASSERT_EQ(reference.status, kCodecImageComplete) << level;
      const Result r = Decompress(progressive.bytes(), call);
      ASSERT_EQ(r.status, kCodecImageComplete) << level;
      EXPECT_TRUE(r.bitmap == reference.bitmap) << call.bitsPerPixel << " bits, level " << level;
    }
  });
}

// A header that announces a frame of 65535 x 65535 makes no store of
// gigabytes: the frame is checked against the bitmap (-44) first.
std::vector<uint64_t>& ViewsAsked() {
  static std::vector<uint64_t> views;
  return views;
}
size_t& LargestBlock() {
  static size_t largest = 0;
  return largest;
}

TEST(ProgressiveDecode, AHeaderAloneMakesNoStoreWiderThanTheBitmap) {
  decoder_test::StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC2, 8, 65535, 65535, {{1, 1, 1, 0}}).StandardDHT().SOS({{1, 0, 0}}, 0, 0, 0, 0);
  b.Raw({0x00, 0x00, 0x00, 0x00}).EOI();
  const CodecViewFilter oldFilter = SetCodecViewFilter([](uint64_t, uint64_t size) {
    ViewsAsked().push_back(size);
    return true;
  });
  const CodecHeapHooks counting = {[](size_t bytes) {
                                     if (bytes > LargestBlock()) LargestBlock() = bytes;
                                     return malloc(bytes);
                                   },
                                   [](void* block) { free(block); }};
  const CodecHeapHooks oldHooks = SetCodecHeapHooks(&counting);
  const Result r = Decompress(b.bytes(), Call{64, 64, 8});
  SetCodecHeapHooks(&oldHooks);
  SetCodecViewFilter(oldFilter);
  EXPECT_EQ(r.status, kCodecZeroImageSize);
  EXPECT_TRUE(ViewsAsked().empty());
  EXPECT_LT(LargestBlock(), static_cast<size_t>(16) << 20);
}

}  // namespace
