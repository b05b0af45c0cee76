#include "decoder/block_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <random>
#include <vector>

#include "codec/block_coder.h"
#include "decoder_test_support.h"
#include "tests/codec/entropy/entropy_test_support.h"

namespace {

using decoder_test::Block;
using decoder_test::Bytes;
using decoder_test::DecodeScan;
using decoder_test::Decoder;
using decoder_test::DecoderContext;
using decoder_test::EncodeBlocks;
using decoder_test::StreamBuilder;
using decoder_test::Coefficients;

const uint8_t* Spec(const DCHuffmanTableSpec& t) { return t.Counts; }
const uint8_t* Spec(const HuffmanTableSpec& t) { return t.Counts; }

// A gray stream of the blocks side by side, with the given tables.
Bytes GrayStream(const std::vector<Coefficients>& blocks, const uint8_t* dcSpec,
                 const uint8_t* acSpec, int32_t precision = 8) {
  StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC0 + (precision == 12 ? 1 : 0), precision, 8,
                        8 * static_cast<int32_t>(blocks.size()), {{1, 1, 1, 0}});
  b.DHT({{0x00, dcSpec}, {0x10, acSpec}}).SOS({{1, 0, 0}});
  b.Raw(EncodeBlocks(blocks, dcSpec, acSpec)).EOI();
  return b.bytes();
}

Block Narrow(const Coefficients& c) {
  Block b{};
  for (int i = 0; i < 64; ++i) b[static_cast<size_t>(i)] = static_cast<int16_t>(c[static_cast<size_t>(i)]);
  return b;
}

// Blocks with what a decoder can get wrong: the end of block first, a
// coefficient at 63 (no end of block), 16-bit codes, runs of 16 zeros, DC
// category 0 (the same DC again), large DC steps both ways, and dense and
// sparse random blocks.
std::vector<Coefficients> TestBlocks(int32_t maxDC, int32_t maxAC, uint32_t seed) {
  std::vector<Coefficients> blocks;
  Coefficients b{};
  b[0] = 5;
  blocks.push_back(b);  // EOB first
  blocks.push_back(b);  // DC category 0
  b = {};
  b[0] = -maxDC;
  b[63] = 1;  // the last coefficient, after a run of 62 zeros (three runs of 16)
  blocks.push_back(b);
  b = {};
  b[0] = maxDC;
  b[1] = 300;   // run 0 size 9: a 16-bit code in K.5
  b[40] = -2;   // a run of 38
  b[62] = maxAC;
  b[63] = -maxAC;
  blocks.push_back(b);
  std::mt19937 rng(seed);
  for (int n = 0; n < 40; ++n) {
    b = {};
    b[0] = static_cast<int32_t>(rng() % (2 * maxDC + 1)) - maxDC;
    const int32_t density = 1 + n % 4;
    for (int k = 1; k < 64; ++k) {
      if (static_cast<int32_t>(rng() % 8) < density) {
        const int32_t magnitude = static_cast<int32_t>(rng() % 3 == 0 ? rng() % (maxAC + 1) : rng() % 8);
        b[static_cast<size_t>(k)] = rng() % 2 ? magnitude : -magnitude;
      }
    }
    blocks.push_back(b);
  }
  return blocks;
}

struct RoundTripCase {
  const char* name;
  int32_t chunk;  // bytes the source lends at a time; 0: all it is asked
  Decoder decoder;
};

// Blocks coded by the encoder decode back exactly, whatever the source's
// window size and whichever decoder runs (the fast one too when the window
// is short: it hands over to the guarded refill).
TEST(BlockDecoder, DecodesWhatTheBlockCoderWrote) {
  const RoundTripCase cases[] = {
      {"whole", 0, Decoder::Choose},  {"whole checked", 0, Decoder::Checked},
      {"whole fast", 0, Decoder::Fast}, {"1 byte", 1, Decoder::Choose},
      {"1 byte fast", 1, Decoder::Fast}, {"2 bytes", 2, Decoder::Fast},
      {"3 bytes", 3, Decoder::Checked}, {"10 bytes", 10, Decoder::Fast},
      {"639 bytes", 639, Decoder::Choose}, {"640 bytes", 640, Decoder::Choose},
  };
  struct Precision {
    int32_t bits;
    const uint8_t* dc;
    const uint8_t* ac;
    int32_t maxDC, maxAC;
  };
  const Precision precisions[] = {
      // DC values whose differences stay within the tables' categories.
      {8, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC), 1023, 1023},
      {12, Spec(LosslessDC17), Spec(AC12BitTable), 16383, 16383},
  };
  for (const Precision& p : precisions) {
    const std::vector<Coefficients> blocks = TestBlocks(p.maxDC, p.maxAC, 7u + p.bits);
    const Bytes stream = GrayStream(blocks, p.dc, p.ac, p.bits);
    for (const RoundTripCase& t : cases) {
      SCOPED_TRACE(std::string(t.name) + ", precision " + std::to_string(p.bits));
      DecoderContext c(stream, t.chunk);
      ASSERT_EQ(ReadJPEGHeaders(c.context()), kCodecOk);
      std::vector<Block> decoded;
      ASSERT_EQ(DecodeScan(c.context(), t.decoder, &decoded), kCodecOk);
      ASSERT_EQ(decoded.size(), blocks.size());
      for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(decoded[i], Narrow(blocks[i])) << "block " << i;
      EXPECT_EQ(c->DCPredictors[0], blocks.back()[0]);
    }
  }
}

// A context whose reader stands at the start of entropy-coded `data`, lent
// `chunk` bytes at a time, with decode tables of the given specs.
class ReaderAt {
 public:
  ReaderAt(const Bytes& data, int32_t chunk, const uint8_t* dcSpec, const uint8_t* acSpec)
      : context_(data, chunk) {
    EXPECT_EQ(BuildHuffmanDecodeTable(dcSpec, kDCLookaheadBits, &dc_, nullptr), kCodecOk);
    EXPECT_EQ(BuildHuffmanDecodeTable(acSpec, kACLookaheadBits, &ac_, nullptr), kCodecOk);
    if (dc_ != nullptr) BuildHuffmanValueTable(dc_, true, dcValues_.data());
    if (ac_ != nullptr) BuildHuffmanValueTable(ac_, false, acValues_.data());
    EXPECT_EQ(RefillInputWindow(context_.context()), kCodecOk);
    EXPECT_EQ(ResumeBitReader(context_.context()), kCodecOk);
  }
  ~ReaderAt() {
    CodecFree(dc_);
    CodecFree(ac_);
  }
  CodecContext* context() { return context_.context(); }
  CodecContext* operator->() { return context_.context(); }
  DecoderContext& decoder() { return context_; }

  CodecStatus Decode(Decoder decoder, int16_t* block) {
    CodecContext* c = context_.context();
    if (decoder == Decoder::Fast) {
      return DecodeBlockFast(c, block, &predictor, dc_, ac_, dcValues_.data(), acValues_.data());
    }
    return DecodeBlockChecked(c, block, &predictor, dc_, ac_);
  }
  int32_t predictor = 0;

 private:
  DecoderContext context_;
  HuffmanDecodeTable* dc_ = nullptr;
  HuffmanDecodeTable* ac_ = nullptr;
  std::array<HuffmanValueTable, kValueTableEntries> dcValues_{};
  std::array<HuffmanValueTable, kValueTableEntries> acValues_{};
};

// The reader fields, with the pointers as offsets into their window.
struct ReaderFields {
  uint32_t bitBuffer;
  int64_t read, end;
  int32_t endOfData, markerSeen, validBits, freeBits;
  bool operator==(const ReaderFields& o) const {
    return bitBuffer == o.bitBuffer && read == o.read && end == o.end && endOfData == o.endOfData &&
           markerSeen == o.markerSeen && validBits == o.validBits && freeBits == o.freeBits;
  }
};
ReaderFields FieldsOf(const BitReader& r) {
  return {r.bitBuffer, r.readPointer - r.windowStart, r.windowEnd - r.windowStart, r.endOfData,
          r.markerSeen, r.validBits, r.freeBits};
}
std::ostream& operator<<(std::ostream& os, const ReaderFields& f) {
  return os << "{buffer " << std::hex << f.bitBuffer << std::dec << ", read " << f.read << ", end "
            << f.end << ", endOfData " << f.endOfData << ", marker " << f.markerSeen << ", valid "
            << f.validBits << "}";
}

// A table whose last code of 16 bits is all ones and carries `symbol`: a
// stream of 0xFF bytes then decodes as codes of 16 bits with 15 value bits.
HuffmanTableSpec AllOnesTable(uint8_t symbol) {
  HuffmanTableSpec t{};
  for (int i = 0; i < 15; ++i) t.Counts[i] = 1;
  t.Counts[15] = 2;
  for (int i = 0; i < 16; ++i) t.Symbols[i] = 0x01;
  t.Symbols[16] = symbol;
  return t;
}

// Tables with codes of every length from 2 to 16 bits, so that value bits end
// before, at and after the value tables' width and codes run past the
// lookahead; AC sizes 1 to 15 with every run, zero runs of 16 (0xF0 and the
// run 3 without a value, 0x30), DC categories 0 to 15 at short and long
// codes and 16, which is refused. Only the 16-bit code of all ones is free.
HuffmanTableSpec EveryLengthAC() {
  HuffmanTableSpec t{};
  const uint8_t counts[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 31};
  std::copy(counts, counts + 16, t.Counts);
  int n = 0;
  t.Symbols[n++] = 0x00;
  for (int i = 0; n < 136; ++i) {
    if (n == 5) t.Symbols[n++] = 0xF0;
    if (n == 20) t.Symbols[n++] = 0x30;
    // (7i mod 16, i mod 15) differ for every i below 240.
    t.Symbols[n++] = static_cast<uint8_t>((((7 * i) % 16) << 4) | (1 + i % 15));
  }
  return t;
}
DCHuffmanTableSpec EveryLengthDC() {
  DCHuffmanTableSpec t{};
  const uint8_t counts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::copy(counts, counts + 16, t.Counts);
  const uint8_t symbols[17] = {11, 15, 0, 13, 12, 14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16};
  std::copy(symbols, symbols + 17, t.Symbols);
  return t;
}

// Random entropy data: stuffed 0xFF bytes (some as 0xFF 0xFF 0x00) all
// through it and in its last bytes, then EOI.
Bytes RandomEntropyData(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  Bytes data;
  while (data.size() < size) {
    const uint32_t r = rng();
    if (r % 11 == 0) {
      data.insert(data.end(), {0xFF, 0x00});
    } else if (r % 97 == 0) {
      data.insert(data.end(), {0xFF, 0xFF, 0x00});
    } else {
      data.push_back(static_cast<uint8_t>(r >> 8 == 0xFF ? 0xFE : (r >> 8) & 0xFF));
    }
  }
  data.insert(data.end(), {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xD9});
  return data;
}

// With the window holding 640 or 639 bytes, or a block longer than 640
// bytes, the fast and the checked decoder give the same blocks and the same
// reader after every block, and the fast one reads nothing outside its
// windows (each window is a heap block of its own size).
TEST(BlockDecoder, FastAndCheckedAgree) {
  const std::vector<Coefficients> blocks = TestBlocks(1023, 1023, 3);
  const Bytes coded = EncodeBlocks(blocks, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
  // 0xFF 0xFF 0x00 is one data byte: three bytes for every eight bits of
  // 31-bit codes make a block of 743 bytes.
  const HuffmanTableSpec longDC = AllOnesTable(15);
  const HuffmanTableSpec longAC = AllOnesTable(0x0F);
  // (The data starts with a plain stuffed 0xFF: 0xFF 0xFF in front of the
  // data would be read as fill bytes before a marker.)
  Bytes longBlock{0xFF, 0x00};
  for (int i = 1; i < 248; ++i) longBlock.insert(longBlock.end(), {0xFF, 0xFF, 0x00});
  longBlock.insert(longBlock.end(), {0xFF, 0xD9});
  // Short blocks end at every bit position, so the fast decoder hands back
  // every count of read-ahead bytes; values of all one bits (1023, 255, 63)
  // put stuffed 0xFF bytes near many block ends.
  std::vector<Coefficients> shortBlocks;
  std::mt19937 rng(5);
  const int32_t ones[] = {1023, 255, 63, 7, -1, 2, -300};
  for (int n = 0; n < 700; ++n) {
    Coefficients b{};
    b[0] = ones[rng() % 7] * (n % 2 ? 1 : -1) / (1 + n % 3);
    for (int k = 0; k < static_cast<int>(rng() % 4); ++k) b[1 + rng() % 20] = ones[rng() % 7];
    shortBlocks.push_back(b);
  }
  const Bytes shortCoded = EncodeBlocks(shortBlocks, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
  const HuffmanTableSpec everyAC = EveryLengthAC();
  const DCHuffmanTableSpec everyDC = EveryLengthDC();
  std::vector<Bytes> randomData;
  for (uint32_t seed = 1; seed <= 24; ++seed) randomData.push_back(RandomEntropyData(seed, 200 + 97 * seed));

  struct Case {
    const char* name;
    const Bytes* data;
    int32_t chunk;
    const uint8_t* dc;
    const uint8_t* ac;
  };
  const Case cases[] = {
      {"640-byte windows", &coded, 640, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC)},
      {"639-byte windows", &coded, 639, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC)},
      {"a 743-byte block in 700-byte windows", &longBlock, 700, longDC.Counts, longAC.Counts},
      {"short blocks, 0xFF bytes near their ends", &shortCoded, 0, Spec(AnnexKLuminanceDC),
       Spec(AnnexKLuminanceAC)},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (size_t i = 0; i < randomData.size(); ++i) {
    const int32_t chunks[] = {0, 640, 639, 700, 1};
    all.push_back({"random data, codes of every length", &randomData[i], chunks[i % 5], everyDC.Counts,
                   everyAC.Counts});
  }
  for (const Case& t : all) {
    SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(t.data->size()) + " bytes in windows of " +
                 std::to_string(t.chunk));
    ReaderAt fast(*t.data, t.chunk, t.dc, t.ac);
    ReaderAt checked(*t.data, t.chunk, t.dc, t.ac);
    for (int n = 0; n < 1000 && !(checked->Reader.endOfData == 1 && checked->Reader.validBits < 0); ++n) {
      Block a{}, b{};
      const CodecStatus sa = fast.Decode(Decoder::Fast, a.data());
      const CodecStatus sb = checked.Decode(Decoder::Checked, b.data());
      ASSERT_EQ(sa, sb) << "block " << n;
      ASSERT_EQ(a, b) << "block " << n;
      ASSERT_EQ(FieldsOf(fast->Reader), FieldsOf(checked->Reader)) << "block " << n;
      ASSERT_EQ(fast.decoder().source().requests().size(), checked.decoder().source().requests().size());
      if (sa != kCodecOk) break;  // both stand on the same bad code
      if (t.data == &coded && static_cast<size_t>(n) < blocks.size()) {
        EXPECT_EQ(a, Narrow(blocks[static_cast<size_t>(n)])) << "block " << n;
      }
      if (t.data == &shortCoded && static_cast<size_t>(n) < shortBlocks.size()) {
        ASSERT_EQ(a, Narrow(shortBlocks[static_cast<size_t>(n)])) << "block " << n;
      }
      if (t.data == &longBlock) {
        // The whole block is one coefficient of 32767 at every position.
        EXPECT_EQ(a[0], 32767);
        EXPECT_EQ(a[63], 32767);
        EXPECT_EQ(fast->Reader.markerSeen, 1);
        EXPECT_EQ(*fast->Reader.readPointer, 0xD9);
        break;
      }
    }
  }
}

// T.81 F.2.2: bit strings made by hand for the failures and the edges.
Bytes Packed(const entropy_test::BitString& bits) { return bits.Bytes(); }

TEST(BlockDecoder, InvalidCodesLeaveTheReaderOnTheCode) {
  entropy_test::StandardEncodeTables k;
  // DC: nine 1-bits begin no code of K.3.
  {
    entropy_test::BitString bits;
    bits.Append(0x1FF, 9).Append(0, 7);
    Bytes data = Packed(bits);
    data.insert(data.end(), 8, 0);
    ReaderAt r(data, 0, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
    r.predictor = 77;
    const BitReader before = r->Reader;
    Block block{};
    EXPECT_EQ(r.Decode(Decoder::Checked, block.data()), kCodecBadHuffmanCode);
    EXPECT_EQ(std::memcmp(&before, &r->Reader, sizeof before), 0);
    EXPECT_EQ(block, Block{});
    EXPECT_EQ(r.predictor, 77);
  }
  // AC: two coefficients, then sixteen 1-bits (no code of K.5).
  for (Decoder decoder : {Decoder::Checked, Decoder::Fast}) {
    entropy_test::BitString bits;
    bits.Append(k.lumaDC.Codes[0]);
    bits.Append(k.lumaAC.Codes[0x01]).Append(1, 1);       // +1 at 1
    bits.Append(k.lumaAC.Codes[0x22]).Append(0, 2);       // -3 at 4
    bits.Append(0xFFFF, 16).Append(0, 8);
    Bytes data = Packed(bits);
    data.insert(data.end(), 700, 0);
    ReaderAt r(data, 0, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
    Block block{};
    EXPECT_EQ(r.Decode(decoder, block.data()), kCodecBadHuffmanCode);
    Block expected{};
    expected[1] = 1;
    expected[4] = -3;
    EXPECT_EQ(block, expected);
    // Written back standing on the bad code: it fails again there.
    EXPECT_EQ(r->Reader.bitBuffer >> 16, 0xFFFFu);
    EXPECT_EQ(r->Reader.validBits + r->Reader.freeBits, 32);
    Block again{};
    EXPECT_EQ(r.Decode(decoder, again.data()), kCodecBadHuffmanCode);
  }
}

// Runs and categories that would reach outside the block or the value
// tables are refused; a zero run of 16 past the end only ends the block.
TEST(BlockDecoder, RunsAndCategoriesStayInsideTheBlock) {
  entropy_test::StandardEncodeTables k;
  struct Case {
    const char* name;
    int32_t filled;   // coefficients 1..filled of value 1 first
    uint8_t last;     // then this run/size symbol with one value bit
    CodecStatus status;
  };
  const Case cases[] = {
      {"a run of 1 at 63", 62, 0x11, kCodecBadHuffmanCode},
      {"a run of 15 at 50", 49, 0xF1, kCodecBadHuffmanCode},
      {"a coefficient at 63", 62, 0x01, kCodecOk},
      {"a zero run past 63", 49, 0xF0, kCodecOk},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    entropy_test::BitString bits;
    bits.Append(k.lumaDC.Codes[0]);
    for (int i = 0; i < t.filled; ++i) bits.Append(k.lumaAC.Codes[0x01]).Append(1, 1);
    bits.Append(k.lumaAC.Codes[t.last]);
    if (t.last & 15) bits.Append(1, 1);
    bits.Append(k.lumaAC.Codes[0x00]);
    Bytes data = Packed(bits);
    data.insert(data.end(), 8, 0);
    ReaderAt r(data, 0, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
    std::array<int16_t, 64 + 16> guarded{};
    guarded.fill(0x5A5A);
    std::fill(guarded.begin(), guarded.begin() + 64, 0);
    EXPECT_EQ(r.Decode(Decoder::Checked, guarded.data()), t.status);
    for (int i = 1; i <= t.filled; ++i) EXPECT_EQ(guarded[static_cast<size_t>(i)], 1) << i;
    for (size_t i = 64; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], 0x5A5A) << i;
  }

  // DC category 16 (a DHT may hold it) lies outside the value tables.
  DCHuffmanTableSpec dc16{};
  dc16.Counts[0] = 1;
  dc16.Symbols[0] = 16;
  ReaderAt r(Bytes(16, 0x00), 0, dc16.Counts, Spec(AnnexKLuminanceAC));
  const BitReader before = r->Reader;
  Block block{};
  EXPECT_EQ(r.Decode(Decoder::Checked, block.data()), kCodecBadHuffmanCode);
  EXPECT_EQ(std::memcmp(&before, &r->Reader, sizeof before), 0);
}

// The predictor adds in wrapping arithmetic; element 0 is its low 16 bits.
TEST(BlockDecoder, PredictorWrapsAndElementZeroKeepsItsLowBits) {
  entropy_test::StandardEncodeTables k;
  entropy_test::BitString bits;
  bits.Append(k.lumaDC.Codes[1]).Append(1, 1).Append(k.lumaAC.Codes[0]);  // +1, EOB
  bits.Append(k.lumaDC.Codes[0]).Append(k.lumaAC.Codes[0]);                // +0, EOB
  Bytes data = Packed(bits);
  data.insert(data.end(), 8, 0);
  ReaderAt r(data, 0, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
  r.predictor = INT_MAX;
  Block block{};
  ASSERT_EQ(r.Decode(Decoder::Checked, block.data()), kCodecOk);
  EXPECT_EQ(r.predictor, INT_MIN);
  EXPECT_EQ(block[0], 0);
  r.predictor = 0x12345;
  Block next{};
  ASSERT_EQ(r.Decode(Decoder::Checked, next.data()), kCodecOk);
  EXPECT_EQ(r.predictor, 0x12345);
  EXPECT_EQ(next[0], 0x2345);
}

// A marker inside a block: the block completes from zero bits, no error,
// and the reader stands on the marker's code byte.
TEST(BlockDecoder, MarkerInsideABlockCompletesItFromZeroBits) {
  entropy_test::StandardEncodeTables k;
  entropy_test::BitString bits;
  bits.Append(k.lumaDC.Codes[3]).Append(5, 3);              // +5
  bits.Append(k.lumaAC.Codes[0x02]).Append(3, 2);           // +3 at 1
  bits.Append(0, 6);  // zeros to the byte's end, as after it
  Bytes data = Packed(bits);
  data.insert(data.end(), {0xFF, 0xD9});
  ReaderAt r(data, 0, Spec(AnnexKLuminanceDC), Spec(AnnexKLuminanceAC));
  Block block{};
  EXPECT_EQ(r.Decode(Decoder::Checked, block.data()), kCodecOk);
  EXPECT_EQ(block[0], 5);
  EXPECT_EQ(block[1], 3);
  // Zero bits are K.5's shortest code, run 0 size 1, with the value -1.
  for (int i = 2; i < 64; ++i) EXPECT_EQ(block[static_cast<size_t>(i)], -1) << i;
  EXPECT_EQ(r->Reader.markerSeen, 1);
  EXPECT_EQ(*r->Reader.readPointer, 0xD9);
  EXPECT_LT(r->Reader.validBits, 0);
}

}  // namespace
