// Canonical codes and decode tables of the Huffman table builders.
#include "codec/kernels/huffman_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/standard_tables.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

const uint8_t* Bytes(const DCHuffmanTableSpec& spec) { return reinterpret_cast<const uint8_t*>(&spec); }
const uint8_t* Bytes(const HuffmanTableSpec& spec) { return reinterpret_cast<const uint8_t*>(&spec); }

std::string CodeBits(const HuffmanCode& code) {
  std::string bits;
  for (int i = code.Length - 1; i >= 0; --i) bits += ((code.Code >> i) & 1) ? '1' : '0';
  return bits;
}

// Codes as ITU T.81 Annex K prints them.
struct KnownCode {
  const char* table;
  const uint8_t* spec;
  int symbol;
  const char* bits;
};

TEST(HuffmanEncodeTable, CanonicalCodesOfTheAnnexKTables) {
  const KnownCode cases[] = {
      {"K.3", Bytes(AnnexKLuminanceDC), 0, "00"},
      {"K.3", Bytes(AnnexKLuminanceDC), 1, "010"},
      {"K.3", Bytes(AnnexKLuminanceDC), 5, "110"},
      {"K.3", Bytes(AnnexKLuminanceDC), 6, "1110"},
      {"K.3", Bytes(AnnexKLuminanceDC), 11, "111111110"},
      {"K.4", Bytes(AnnexKChrominanceDC), 0, "00"},
      {"K.4", Bytes(AnnexKChrominanceDC), 2, "10"},
      {"K.4", Bytes(AnnexKChrominanceDC), 3, "110"},
      {"K.4", Bytes(AnnexKChrominanceDC), 11, "11111111110"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x00, "1010"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x01, "00"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x03, "100"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x04, "1011"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x11, "1100"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x21, "11100"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0xF0, "11111111001"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0x0A, "1111111110000011"},
      {"K.5", Bytes(AnnexKLuminanceAC), 0xFA, "1111111111111110"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0x00, "00"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0x01, "01"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0x02, "100"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0x03, "1010"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0xF0, "1111111010"},
      {"K.6", Bytes(AnnexKChrominanceAC), 0xFA, "1111111111111110"},
  };
  for (const KnownCode& c : cases) {
    HuffmanEncodeTable table;
    ASSERT_EQ(0, BuildHuffmanEncodeTable(c.spec, &table));
    EXPECT_EQ(c.bits, CodeBits(table.Codes[c.symbol])) << c.table << " symbol " << c.symbol;
  }
}

TEST(HuffmanEncodeTable, SymbolsWithoutACodeHaveLengthZero) {
  HuffmanEncodeTable table;
  std::memset(&table, 0x5A, sizeof(table));
  ASSERT_EQ(0, BuildHuffmanEncodeTable(Bytes(AnnexKLuminanceDC), &table));
  for (int symbol = 12; symbol < kACHuffmanSymbols; ++symbol) {
    EXPECT_EQ(0, table.Codes[symbol].Length) << symbol;
  }
  ASSERT_EQ(0, BuildHuffmanEncodeTable(Bytes(AnnexKLuminanceAC), &table));
  EXPECT_EQ(0, table.Codes[0x0B].Length);  // category 11 is not in the 8-bit table
  EXPECT_EQ(0, table.Codes[0xE0].Length);  // run 14 without a value
}

// Looks a 16-bit window up the way a decoder does; returns the entry found.
int32_t Lookup(const HuffmanDecodeTable* table, int32_t entries, int n, uint32_t window) {
  int32_t entry = table[window >> (16 - n)];
  if (entry != kHuffmanDecodeNoCode && (entry & kHuffmanDecodeLink) != 0) {
    const int32_t block = entry & 0x7FFF;
    const int32_t index = (1 << n) + block * (1 << (16 - n)) + (window & ((1u << (16 - n)) - 1));
    EXPECT_LT(index, entries);
    if (index >= entries) return kHuffmanDecodeNoCode;
    entry = table[index];
    EXPECT_EQ(0, entry & kHuffmanDecodeLink) << "a second-level entry links again";
  }
  return entry;
}

// Every code resolves to its symbol from any window it starts, and every
// window that resolves starts with the code of the symbol it names.
void ExpectDecodesLikeEncodes(const char* name, const uint8_t* spec, int n) {
  SCOPED_TRACE(name);
  HuffmanEncodeTable codes;
  ASSERT_EQ(0, BuildHuffmanEncodeTable(spec, &codes));
  HuffmanDecodeTable* table = nullptr;
  int32_t entries = 0;
  ASSERT_EQ(0, BuildHuffmanDecodeTable(spec, n, &table, &entries));
  ASSERT_NE(nullptr, table);

  int links = 0;
  for (int i = 0; i < (1 << n); ++i) {
    const int32_t e = table[i];
    if (e == kHuffmanDecodeNoCode) continue;
    if (e & kHuffmanDecodeLink) {
      EXPECT_EQ(links, e & 0x7FFF) << "blocks are numbered in order";
      ++links;
    }
  }
  EXPECT_EQ((1 << n) + links * (1 << (16 - n)), entries);

  std::vector<int> found(kACHuffmanSymbols, 0);
  for (uint32_t window = 0; window < 65536; ++window) {
    const int32_t e = Lookup(table, entries, n, window);
    if (e == kHuffmanDecodeNoCode) continue;
    const int symbol = e & 0xFF;
    const int length = e >> 8;
    ASSERT_GE(length, 1);
    ASSERT_LE(length, 16);
    ASSERT_EQ(codes.Codes[symbol].Length, length) << "window " << window;
    ASSERT_EQ(static_cast<uint32_t>(codes.Codes[symbol].Code), window >> (16 - length))
        << "window " << window;
    ++found[symbol];
  }
  for (int symbol = 0; symbol < kACHuffmanSymbols; ++symbol) {
    const int length = codes.Codes[symbol].Length;
    EXPECT_EQ(length == 0 ? 0 : 1 << (16 - length), found[symbol]) << "symbol " << symbol;
  }
  CodecFree(table);
}

TEST(HuffmanDecodeTable, ResolvesEveryCodeOfTheStandardTables) {
  ExpectDecodesLikeEncodes("K.3", Bytes(AnnexKLuminanceDC), kDCLookaheadBits);
  ExpectDecodesLikeEncodes("K.4", Bytes(AnnexKChrominanceDC), kDCLookaheadBits);
  ExpectDecodesLikeEncodes("K.5", Bytes(AnnexKLuminanceAC), kACLookaheadBits);
  ExpectDecodesLikeEncodes("K.6", Bytes(AnnexKChrominanceAC), kACLookaheadBits);
  ExpectDecodesLikeEncodes("lossless DC 17", Bytes(LosslessDC17), kDCLookaheadBits);
  ExpectDecodesLikeEncodes("12-bit AC", Bytes(AC12BitTable), kACLookaheadBits);
}

TEST(HuffmanDecodeTable, ShortDCTableHasNoSecondLevel) {
  for (const DCHuffmanTableSpec* spec : {&AnnexKLuminanceDC, &AnnexKChrominanceDC}) {
    HuffmanDecodeTable* table = nullptr;
    int32_t entries = 0;
    ASSERT_EQ(0, BuildHuffmanDecodeTable(Bytes(*spec), kDCLookaheadBits, &table, &entries));
    EXPECT_EQ(2048, entries);
    CodecFree(table);
  }
}

TEST(HuffmanDecodeTable, AnnexKLuminanceACLinksAndUnusedAllOnesRegion) {
  HuffmanDecodeTable* table = nullptr;
  int32_t entries = 0;
  ASSERT_EQ(0, BuildHuffmanDecodeTable(Bytes(AnnexKLuminanceAC), kACLookaheadBits, &table, &entries));
  // The ten-bit prefix of all ones leads to the 16-bit codes; the all-ones
  // code itself is reserved, so its second-level entry holds no code.
  EXPECT_NE(0, table[1023] & kHuffmanDecodeLink);
  EXPECT_EQ(kHuffmanDecodeNoCode, Lookup(table, entries, kACLookaheadBits, 0xFFFF));
  EXPECT_EQ((16 << 8) | 0xFA, Lookup(table, entries, kACLookaheadBits, 0xFFFE));
  // A two-bit code fills the 256 first-level entries it starts.
  for (int i = 0; i < 256; ++i) ASSERT_EQ((2 << 8) | 0x01, table[i]) << i;
  CodecFree(table);
}

struct CraftedCase {
  const char* name;
  std::vector<int> counts;  // code-length counts for lengths 1, 2, ...
  int symbolBase;           // symbols are symbolBase, symbolBase + 1, ...
  CodecStatus encode;       // BuildHuffmanEncodeTable
  CodecStatus decode;       // BuildHuffmanDecodeTable, AC lookahead
  CodecStatus dc;           // DeriveDCHuffmanTable, encode direction
  CodecStatus dcDecode;     // DeriveDCHuffmanTable, decode direction
};

HuffmanTableSpec MakeSpec(const CraftedCase& c) {
  HuffmanTableSpec spec = {};
  int count = 0;
  for (size_t i = 0; i < c.counts.size(); ++i) {
    spec.Counts[i] = static_cast<uint8_t>(c.counts[i]);
    count += c.counts[i];
  }
  for (int k = 0; k < count && k < kACHuffmanSymbols; ++k) spec.Symbols[k] = static_cast<uint8_t>(c.symbolBase + k);
  return spec;
}

TEST(HuffmanTables, CraftedCodeLengths) {
  const std::vector<int> full16 = [] {
    std::vector<int> v(16, 0);
    v[14] = 1;    // one 15-bit code, then 255 codes of 16 bits
    v[15] = 255;
    return v;
  }();
  const CraftedCase cases[] = {
      {"empty table", {}, 0, 0, 0, 0, 0},
      {"two one-bit codes fill the space", {2}, 0, 0, 0, 0, 0},
      {"three one-bit codes", {3}, 0, -51, -51, -50, -50},
      {"a length overfull after shorter codes", {1, 3}, 0, -51, -51, -50, -50},
      {"seventeen 4-bit codes", {0, 0, 0, 17}, 0, -51, -51, -50, -50},
      {"256 codes ending at 16 bits", full16, 0, 0, 0, -50, -50},
      {"more than 256 codes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 200}, 0, -51, -51, -50, -50},
      {"DC category above 16", {0, 2}, 16, 0, 0, -50, 0},
      {"18 DC symbols", {0, 0, 0, 0, 0, 18}, 0, 0, 0, -50, -50},
  };
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HuffmanTableSpec spec = MakeSpec(c);
    const uint8_t* bytes = Bytes(spec);
    HuffmanEncodeTable encode;
    EXPECT_EQ(c.encode, BuildHuffmanEncodeTable(bytes, &encode));
    HuffmanDecodeTable* table = nullptr;
    EXPECT_EQ(c.decode, BuildHuffmanDecodeTable(bytes, kACLookaheadBits, &table, nullptr));
    EXPECT_EQ(c.decode == 0, table != nullptr);
    CodecFree(table);
    void* derived = nullptr;
    EXPECT_EQ(c.dc, DeriveDCHuffmanTable(nullptr, kDirectionEncode, bytes, &derived));
    CodecFree(derived);
    derived = nullptr;
    EXPECT_EQ(c.dcDecode, DeriveDCHuffmanTable(nullptr, kDirectionDecode, bytes, &derived));
    CodecFree(derived);
    if (c.decode == 0) ExpectDecodesLikeEncodes(c.name, bytes, kACLookaheadBits);
  }
}

TEST(HuffmanTables, BadArgumentsAndExhaustedHeap) {
  HuffmanDecodeTable* table = nullptr;
  EXPECT_EQ(-13, BuildHuffmanDecodeTable(Bytes(AnnexKLuminanceAC), 0, &table, nullptr));
  EXPECT_EQ(-13, BuildHuffmanDecodeTable(Bytes(AnnexKLuminanceAC), 17, &table, nullptr));
  EXPECT_EQ(-13, BuildHuffmanDecodeTable(nullptr, 10, &table, nullptr));

  CountingHeap heap;
  void* derived = nullptr;
  heap.FailAllocation(0);
  EXPECT_EQ(-1, DeriveACHuffmanTable(nullptr, kDirectionEncode, Bytes(AnnexKLuminanceAC), &derived));
  heap.FailAllocation(0);
  EXPECT_EQ(-1, DeriveACHuffmanTable(nullptr, kDirectionDecode, Bytes(AnnexKLuminanceAC), &derived));
  heap.FailAllocation(0);
  EXPECT_EQ(-1, DeriveDCHuffmanTable(nullptr, kDirectionDecode, Bytes(AnnexKLuminanceDC), &derived));
  EXPECT_EQ(nullptr, derived);
  // A refused table leaves nothing allocated.
  const uint8_t overfull[272] = {3};
  EXPECT_EQ(-51, DeriveACHuffmanTable(nullptr, kDirectionEncode, overfull, &derived));
  EXPECT_EQ(0u, heap.Live());
  EXPECT_EQ(0u, heap.BadReleases());
}

}  // namespace
