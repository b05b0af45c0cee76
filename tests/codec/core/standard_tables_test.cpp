#include "codec/standard_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "codec/sampling_layouts.h"

namespace {

struct Code {
  int length;
  uint32_t bits;
};

// The canonical codes of a DHT table (T.81 Annex C), by symbol.
bool CodeOf(const uint8_t* counts, int symbol, Code* out) {
  const uint8_t* symbols = counts + 16;
  uint32_t code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
      if (symbols[k] == symbol) {
        *out = {length, code};
        return true;
      }
    }
    code <<= 1;
  }
  return false;
}

int SymbolCount(const uint8_t* counts) {
  int n = 0;
  for (int i = 0; i < 16; ++i) n += counts[i];
  return n;
}

// Sum of 2^(16 - length) over all codes: below 65536 for a code set in which
// no code is all ones (T.81 reserves it).
int KraftUnits(const uint8_t* counts) {
  int units = 0;
  for (int length = 1; length <= 16; ++length) units += counts[length - 1] << (16 - length);
  return units;
}

struct HuffmanCase {
  const char* name;
  const uint8_t* table;
  int symbols;
  int kraft;
};

TEST(StandardHuffmanTables, CountsSymbolsAndCodeSpace) {
  const HuffmanCase cases[] = {
      {"K.3", AnnexKLuminanceDC.Counts, 12, 65408},
      {"K.4", AnnexKChrominanceDC.Counts, 12, 65504},
      {"K.5", AnnexKLuminanceAC.Counts, 162, 65535},
      {"K.6", AnnexKChrominanceAC.Counts, 162, 65535},
      {"lossless 9", LosslessDC9.Counts, 9, 64512},
      {"lossless 13", LosslessDC13.Counts, 13, 65472},
      {"lossless 17", LosslessDC17.Counts, 17, 65532},
      {"12-bit AC", AC12BitTable.Counts, 226, 65535},
  };
  for (const HuffmanCase& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(SymbolCount(k.table), k.symbols);
    EXPECT_EQ(KraftUnits(k.table), k.kraft);
    std::set<int> distinct(k.table + 16, k.table + 16 + k.symbols);
    EXPECT_EQ(static_cast<int>(distinct.size()), k.symbols);
  }
}

TEST(StandardHuffmanTables, DCTablesHoldCategoriesInOrder) {
  const struct {
    const DCHuffmanTableSpec* table;
    int symbols;
  } cases[] = {{&AnnexKLuminanceDC, 12}, {&AnnexKChrominanceDC, 12}, {&LosslessDC9, 9},
               {&LosslessDC13, 13},      {&LosslessDC17, 17}};
  for (const auto& k : cases) {
    for (int s = 0; s < k.symbols; ++s) EXPECT_EQ(k.table->Symbols[s], s);
  }
  // The lossless counts: 0, 1, 5, then one code of each further length.
  for (const DCHuffmanTableSpec* t : {&LosslessDC9, &LosslessDC13, &LosslessDC17}) {
    EXPECT_EQ(t->Counts[0], 0);
    EXPECT_EQ(t->Counts[1], 1);
    EXPECT_EQ(t->Counts[2], 5);
    const int n = SymbolCount(t->Counts);
    for (int i = 3; i < 16; ++i) EXPECT_EQ(t->Counts[i], i < n - 3 ? 1 : 0) << n << " " << i;
  }
}

// Codes as Tables K.3 to K.6 print them.
struct SpotCode {
  const char* name;
  const uint8_t* table;
  int symbol;
  int length;
  uint32_t bits;
};

TEST(StandardHuffmanTables, CodesMatchTheStandardsListing) {
  const uint8_t* k3 = AnnexKLuminanceDC.Counts;
  const uint8_t* k4 = AnnexKChrominanceDC.Counts;
  const uint8_t* k5 = AnnexKLuminanceAC.Counts;
  const uint8_t* k6 = AnnexKChrominanceAC.Counts;
  const SpotCode cases[] = {
      {"K.3 cat 0", k3, 0, 2, 0b00},
      {"K.3 cat 1", k3, 1, 3, 0b010},
      {"K.3 cat 6", k3, 6, 4, 0b1110},
      {"K.3 cat 11", k3, 11, 9, 0b111111110},
      {"K.4 cat 0", k4, 0, 2, 0b00},
      {"K.4 cat 2", k4, 2, 2, 0b10},
      {"K.4 cat 3", k4, 3, 3, 0b110},
      {"K.4 cat 11", k4, 11, 11, 0b11111111110},
      {"K.5 EOB", k5, 0x00, 4, 0b1010},
      {"K.5 0/1", k5, 0x01, 2, 0b00},
      {"K.5 0/3", k5, 0x03, 3, 0b100},
      {"K.5 0/5", k5, 0x05, 5, 0b11010},
      {"K.5 0/8", k5, 0x08, 10, 0b1111110110},
      {"K.5 0/9", k5, 0x09, 16, 0b1111111110000010},
      {"K.5 1/1", k5, 0x11, 4, 0b1100},
      {"K.5 1/4", k5, 0x14, 9, 0b111110110},
      {"K.5 2/3", k5, 0x23, 10, 0b1111110111},
      {"K.5 ZRL", k5, 0xF0, 11, 0b11111111001},
      {"K.5 F/A", k5, 0xFA, 16, 0b1111111111111110},
      {"K.6 EOB", k6, 0x00, 2, 0b00},
      {"K.6 0/3", k6, 0x03, 4, 0b1010},
      {"K.6 0/4", k6, 0x04, 5, 0b11000},
      {"K.6 1/1", k6, 0x11, 4, 0b1011},
      {"K.6 ZRL", k6, 0xF0, 10, 0b1111111010},
      {"K.6 E/1", k6, 0xE1, 14, 0b11111111100000},
      {"K.6 F/A", k6, 0xFA, 16, 0b1111111111111110},
  };
  for (const SpotCode& k : cases) {
    SCOPED_TRACE(k.name);
    Code code{};
    ASSERT_TRUE(CodeOf(k.table, k.symbol, &code));
    EXPECT_EQ(code.length, k.length);
    EXPECT_EQ(code.bits, k.bits);
  }
}

TEST(StandardHuffmanTables, TwelveBitACExtendsK5) {
  const int k5Symbols = SymbolCount(AnnexKLuminanceAC.Counts);
  for (int i = 0; i < k5Symbols; ++i) {
    EXPECT_EQ(AC12BitTable.Symbols[i], AnnexKLuminanceAC.Symbols[i]) << i;
  }
  int k = k5Symbols;
  for (int run = 0; run < 16; ++run) {
    for (int size = 11; size <= 14; ++size) EXPECT_EQ(AC12BitTable.Symbols[k++], 16 * run + size);
  }
  // Every added symbol has a 16-bit code.
  Code code{};
  ASSERT_TRUE(CodeOf(AC12BitTable.Counts, 0xFE, &code));
  EXPECT_EQ(code.length, 16);
}

TEST(ZigzagOrder, WalksTheAntiDiagonalsAlternately) {
  // Generate Figure A.6: diagonal s = row + column, odd diagonals run down
  // (row rising), even ones up.
  int expected[64];
  int k = 0;
  for (int s = 0; s <= 14; ++s) {
    for (int i = 0; i <= s; ++i) {
      const int row = (s % 2) ? i : s - i;
      const int col = s - row;
      if (row < 8 && col < 8) expected[k++] = 8 * row + col;
    }
  }
  ASSERT_EQ(k, 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(ZigzagOrder[i], expected[i]) << i;
}

TEST(QuantisationBases, AnnexKSpotEntries) {
  EXPECT_EQ(AnnexKLuminanceQuant[0], 16);
  EXPECT_EQ(AnnexKLuminanceQuant[7], 61);
  EXPECT_EQ(AnnexKLuminanceQuant[8 * 4 + 5], 109);
  EXPECT_EQ(AnnexKLuminanceQuant[8 * 6 + 5], 121);
  EXPECT_EQ(AnnexKLuminanceQuant[63], 99);
  EXPECT_EQ(AnnexKChrominanceQuant[0], 17);
  EXPECT_EQ(AnnexKChrominanceQuant[8 + 3], 66);
  EXPECT_EQ(AnnexKChrominanceQuant[8 * 2 + 2], 56);
  int sum = 0;
  for (int v : AnnexKLuminanceQuant) sum += v;
  EXPECT_EQ(sum, 3688);
  sum = 0;
  for (int v : AnnexKChrominanceQuant) sum += v;
  EXPECT_EQ(sum, 5505);
}

TEST(QuantisationBases, OwnTablesAreSymmetricAndFlat) {
  for (const int32_t* t : {OwnLuminanceQuantBase, OwnChrominanceQuantBase}) {
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(t[8 * r + c], t[8 * c + r]) << r << "," << c;
        // From the seventh anti-diagonal on, everything is the ceiling 27.
        if (r + c >= 6) {
          EXPECT_EQ(t[8 * r + c], 27) << r << "," << c;
        }
      }
    }
  }
  const int lumaDiagonal[4] = {10, 11, 18, 27};
  const int chromaDiagonal[4] = {11, 15, 20, 27};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(OwnLuminanceQuantBase[9 * i], lumaDiagonal[i]);
    EXPECT_EQ(OwnChrominanceQuantBase[9 * i], chromaDiagonal[i]);
  }
  EXPECT_EQ(OwnLuminanceQuantBase[2], 16);
  EXPECT_EQ(OwnLuminanceQuantBase[3], 25);
  EXPECT_EQ(OwnLuminanceQuantBase[8 + 3], 18);
  EXPECT_EQ(OwnLuminanceQuantBase[8 * 2 + 1], 15);
  EXPECT_EQ(OwnLuminanceQuantBase[8 * 4 + 1], 24);
  EXPECT_EQ(OwnChrominanceQuantBase[1], 16);
  EXPECT_EQ(OwnChrominanceQuantBase[3], 24);
  EXPECT_EQ(OwnChrominanceQuantBase[8 + 2], 15);
  EXPECT_EQ(OwnChrominanceQuantBase[8 * 3 + 1], 24);
  EXPECT_EQ(OwnChrominanceQuantBase[8 * 3 + 2], 27);
}

// --- Layout and pixel-format tables ------------------------------------------------

TEST(SamplingLayoutTable, MCUFollowsTheLargestFactors) {
  for (int i = 0; i < kSamplingLayoutCount; ++i) {
    SCOPED_TRACE(i);
    const SamplingLayout& l = SamplingLayoutTable[i];
    EXPECT_EQ(l.ComponentCount, LayoutTableSets[i].ComponentCount);
    int hmax = 0, vmax = 0, nonzero = 0;
    for (int c = 0; c < 4; ++c) {
      hmax = l.HFactors[c] > hmax ? l.HFactors[c] : hmax;
      vmax = l.VFactors[c] > vmax ? l.VFactors[c] : vmax;
      nonzero += l.HFactors[c] != 0;
    }
    if (i >= 9 && i <= 12) {  // lossless: one pixel
      EXPECT_EQ(l.MCUWidth, 1);
      EXPECT_EQ(l.MCUHeight, 1);
    } else if (hmax > 0) {
      EXPECT_EQ(nonzero, l.ComponentCount);
      EXPECT_EQ(l.MCUWidth, 8 * hmax);
      EXPECT_EQ(l.MCUHeight, 8 * vmax);
    }
  }
  // Layouts without factors, as listed.
  EXPECT_EQ(SamplingLayoutTable[4].MCUWidth, 32);
  EXPECT_EQ(SamplingLayoutTable[4].MCUHeight, 8);
  EXPECT_EQ(SamplingLayoutTable[5].MCUWidth, 8);
  EXPECT_EQ(SamplingLayoutTable[5].MCUHeight, 16);
  EXPECT_EQ(SamplingLayoutTable[13].MCUWidth, 0);
  EXPECT_EQ(SamplingLayoutTable[14].ComponentCount, 3);
  EXPECT_EQ(SamplingLayoutTable[16].VFactors[3], 1);
  EXPECT_EQ(SamplingLayoutTable[15].VFactors[3], 2);
}

TEST(LayoutTableSets, DefaultSourcesPerLayout) {
  const int32_t* oy = OwnLuminanceQuantBase;
  const int32_t* oc = OwnChrominanceQuantBase;
  const uint8_t* dy = AnnexKLuminanceDC.Counts;
  const uint8_t* dc = AnnexKChrominanceDC.Counts;
  const uint8_t* ay = AnnexKLuminanceAC.Counts;
  const uint8_t* ac = AnnexKChrominanceAC.Counts;
  const uint8_t* l9 = LosslessDC9.Counts;
  const struct {
    int layout;
    const int32_t* q[4];
    const uint8_t* d[4];
    const uint8_t* a[4];
  } cases[] = {
      {0, {oy}, {dy}, {ay}},
      {1, {oy, oc, oc}, {dy, dc, dc}, {ay, ac, ac}},
      {6, {oy, oc, oc}, {dy, dc, dc}, {ay, ac, ac}},
      {13, {oy, oc, oc}, {dy, dc, dc}, {ay, ac, ac}},
      {7, {oy, oc, oc, oy}, {dy, dc, dc, dy}, {ay, ac, ac, ay}},
      {16, {oy, oc, oc, oy}, {dy, dc, dc, dy}, {ay, ac, ac, ay}},
      {8, {oy}, {LosslessDC17.Counts}, {AC12BitTable.Counts}},
      {9, {nullptr}, {l9}, {nullptr}},
      {10, {nullptr}, {LosslessDC13.Counts}, {nullptr}},
      {11, {nullptr}, {LosslessDC17.Counts}, {nullptr}},
      {12, {nullptr}, {l9, l9, l9}, {nullptr}},
      {14, {AnnexKLuminanceQuant, AnnexKChrominanceQuant, AnnexKChrominanceQuant}, {dy, dc, dc},
       {ay, ac, ac}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.layout);
    const LayoutTableSet& set = LayoutTableSets[k.layout];
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(set.QuantRefs[c], k.q[c]) << c;
      EXPECT_EQ(set.DCRefs[c], k.d[c]) << c;
      EXPECT_EQ(set.ACRefs[c], k.a[c]) << c;
    }
  }
}

TEST(InputPixelFormatTable, PixelCodeMatchesTheBits) {
  for (int i = 0; i < kInputPixelFormatCount; ++i) {
    SCOPED_TRACE(i);
    const InputPixelFormat& f = InputPixelFormatTable[i];
    int bits = 0, components = 0;
    for (int c = 0; c < 4; ++c) {
      bits += f.Bits[c] + f.Extra[c];
      components += f.Bits[c] != 0;
    }
    EXPECT_EQ(components, f.ComponentCount);
    const int expectedBits = f.PixelCode == 10 ? 4 : f.PixelCode == 11 ? 12 : 8 * f.PixelCode;
    EXPECT_EQ(bits, expectedBits);
  }
  EXPECT_EQ(InputPixelFormatTable[3].Extra[2], 8);  // BGRx: the filler follows red
  EXPECT_EQ(InputPixelFormatTable[4].Extra[0], 1);
  EXPECT_EQ(InputPixelFormatTable[6].Bits[0], 12);
}

}  // namespace
