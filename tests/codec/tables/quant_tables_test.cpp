// Quality scaling and the derived quantisation tables of both directions.
#include "codec/kernels/quant_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "codec/standard_tables.h"
#include "tests/codec/tables/counting_heap.h"
#include "tests/codec/tables/test_context.h"

namespace {

const double kPi = 3.14159265358979323846;

// DCT basis scale of frequency k: cos(pi/4) for k = 0, cos(k pi / 16) otherwise.
double BasisScale(int k) { return k == 0 ? std::cos(kPi / 4) : std::cos(k * kPi / 16); }
// 30000 * BasisScale(k), rounded: the constants of the integer rule.
const uint32_t kScale[8] = {21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};
// Powers of two the forward DCT's butterflies leave in each frequency.
const int kButterflyShift[8] = {0, 2, 1, 2, 0, 2, 1, 2};

// Zigzag position of the coefficient in row r, column c.
int ZigzagPosition(int r, int c) {
  for (int i = 0; i < 64; ++i) {
    if (ZigzagOrder[i] == 8 * r + c) return i;
  }
  return -1;
}

TEST(ScaleQuantTable, FactorLimitsAndClamping) {
  struct Case {
    int32_t factor;
    int32_t base;
    CodecStatus status;
    int32_t value;
  } const cases[] = {
      {40, 10, 0, 8},          // 40 * 10 / 50
      {1, 50, 0, 2},           // 1 would be below the smallest quantiser kept
      {1, 99, 0, 2},           // truncates to 1, then raised to 2
      {50, 300, 0, 300},
      {255, 7000, 0, 32767},   // capped to 15 bits
      {255, 6425, 0, 32767},   // exactly 32767
      {255, 6400, 0, 32640},
      {0, 10, -36, 0},
      {256, 10, -36, 0},
      {-1, 10, -36, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "factor " << c.factor << " base " << c.base);
    int32_t base[64];
    for (int32_t& b : base) b = c.base;
    QuantTable table;
    for (int32_t& v : table.Values) v = -7;
    ASSERT_EQ(c.status, ScaleQuantTable(base, c.factor, &table));
    if (c.status != 0) continue;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(c.value, table.Values[i]) << i;
  }
  QuantTable table;
  EXPECT_EQ(-13, ScaleQuantTable(nullptr, 50, &table));
}

TEST(ScaleQuantTable, StoresInZigzagOrder) {
  int32_t base[64];
  for (int n = 0; n < 64; ++n) base[n] = 100 + n;  // natural index + 100
  QuantTable table;
  ASSERT_EQ(0, ScaleQuantTable(base, 50, &table));
  // T.81 Figure A.6: the first zigzag positions and the last.
  const int natural[] = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(100 + natural[i], table.Values[i]) << i;
  EXPECT_EQ(100 + 56, table.Values[35]);
  EXPECT_EQ(100 + 63, table.Values[63]);
}

// A table whose value depends on the position, not symmetric in row and column.
QuantTable AsymmetricTable() {
  QuantTable table;
  for (int i = 0; i < 64; ++i) table.Values[i] = 2 + (i * 7) % 61;
  return table;
}

// Multiplier of the coefficient in row r, column c as the integer rule folds
// the DCT scale and the quantiser q.
uint32_t EncoderMultiplier(int r, int c, uint32_t q) {
  const uint32_t f = (kScale[r] * kScale[c] + 15000) / 30000;
  const uint32_t g = ((1u << (kButterflyShift[r] + kButterflyShift[c] + 11)) * f + 15000) / 30000;
  return (g + q / 2) / q;
}

TEST(DeriveQuantTable, EncoderMultipliersForEveryCoefficientAndLevel) {
  const QuantTable source = AsymmetricTable();
  for (int level = 0; level <= 2; ++level) {
    SCOPED_TRACE(testing::Message() << "SIMD level " << level);
    TestContext context;
    context->SIMDLevel = level;
    void* result = nullptr;
    ASSERT_EQ(0, DeriveQuantTable(context.context, kDirectionEncode, &source, &result));
    const DerivedQuantTable* table = static_cast<const DerivedQuantTable*>(result);

    // The 16-bit copy lies 32-byte aligned inside the same block.
    const uintptr_t start = reinterpret_cast<uintptr_t>(table);
    const uintptr_t copy = reinterpret_cast<uintptr_t>(table->Multipliers);
    EXPECT_EQ(0u, copy % 32);
    EXPECT_GE(copy, start + sizeof(DerivedQuantTable));
    EXPECT_LE(copy, start + sizeof(DerivedQuantTable) + 31);

    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        const int zigzag = ZigzagPosition(r, c);
        const uint32_t q = static_cast<uint32_t>(source.Values[zigzag]);
        const uint32_t m = EncoderMultiplier(r, c, q);
        // The rule approximates 2^(s_r + s_c + 11) * cos_r * cos_c / q.
        const double exact =
            std::ldexp(BasisScale(r) * BasisScale(c), kButterflyShift[r] + kButterflyShift[c] + 11) / q;
        EXPECT_NEAR(exact, m, exact * 2e-4 + 1) << r << "," << c;
        // Plain kernel: natural layout; SIMD kernels: transposed.
        const int entry = level == 0 ? 8 * r + c : 8 * c + r;
        EXPECT_EQ(m, table->Entries[entry] >> 16) << r << "," << c;
        EXPECT_EQ(16384 / m, table->Entries[entry] & 0xFFFF) << r << "," << c;
        if (level != 0) {
          EXPECT_EQ(static_cast<int16_t>(m), table->Multipliers[zigzag]) << "zigzag " << zigzag;
        }
      }
    }
    if (level == 0) {
      // Element i belongs to entry 8 * column + row of zigzag coefficient i.
      for (int i = 0; i < 64; ++i) {
        const int transposed = (ZigzagOrder[i] % 8) * 8 + ZigzagOrder[i] / 8;
        EXPECT_EQ(static_cast<int16_t>(table->Entries[transposed] >> 16), table->Multipliers[i]);
      }
    }
    CodecFree(result);
  }
}

TEST(DeriveQuantTable, EncoderCapsAndZeroQuantiser) {
  TestContext context;
  QuantTable source;
  for (int32_t& v : source.Values) v = 2;
  source.Values[0] = 0;  // not from scaling; must not divide by zero
  source.Values[1] = 40000;
  void* result = nullptr;
  ASSERT_EQ(0, DeriveQuantTable(context.context, kDirectionEncode, &source, &result));
  const DerivedQuantTable* table = static_cast<const DerivedQuantTable*>(result);
  EXPECT_GT(table->Entries[0] >> 16, 0u);
  EXPECT_EQ(0u, table->Entries[1]);  // multiplier 0: no threshold either
  CodecFree(result);
}

TEST(DeriveQuantTable, DecoderFactorsForOrdinaryAndSixteenBitQuantisers) {
  const int32_t quantisers[] = {1, 2, 16, 99, 255, 256, 1000, 4095, 16383, 32767, 32768, 65535};
  for (const int32_t q : quantisers) {
    SCOPED_TRACE(testing::Message() << "quantiser " << q);
    QuantTable source = AsymmetricTable();
    source.Values[ZigzagPosition(0, 0)] = q;
    source.Values[ZigzagPosition(1, 2)] = q;
    source.Values[ZigzagPosition(7, 7)] = q;
    TestContext context;
    void* result = nullptr;
    ASSERT_EQ(0, DeriveQuantTable(context.context, kDirectionDecode, &source, &result));
    const DerivedQuantTableDecoder* table = static_cast<const DerivedQuantTableDecoder*>(result);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const int k = 8 * u + v;
        const double value = source.Values[ZigzagPosition(u, v)];
        EXPECT_GE(table->Multiplier[k], 0);
        EXPECT_LE(table->Multiplier[k], 32767);
        // s brings the quantiser to 8 bits: m carries 14 to 15 bits of it.
        const int s = 7 - static_cast<int>(std::floor(std::log2(value)));
        EXPECT_EQ(11 - s, table->Shift[k]) << u << "," << v;
        const double m = std::ldexp(value * BasisScale(u) * BasisScale(v), s + 7);
        EXPECT_NEAR(m, table->Multiplier[k], m * 2e-4 + 1) << u << "," << v;
        if (s + 7 >= 0) {
          // Where 2^(s + 7) is whole, the integer rule applies unchanged.
          const uint64_t f = (uint64_t{kScale[u]} * kScale[v] + 15000) / 30000;
          const uint64_t rule = ((uint64_t{1} << (s + 7)) * static_cast<uint64_t>(value) * f + 15000) / 30000;
          EXPECT_EQ(rule > 32767 ? 32767 : rule, static_cast<uint64_t>(table->Multiplier[k]));
        }
        // The inverse DCT reads q * c(u) * c(v) * 2^18, saturated to 31 bits.
        const int64_t shifted = static_cast<int64_t>(table->Multiplier[k]) << table->Shift[k];
        EXPECT_EQ(shifted > INT32_MAX ? INT32_MAX : shifted, table->Scaled[k]) << u << "," << v;
        const double expected = std::ldexp(value * BasisScale(u) * BasisScale(v), 18);
        if (expected < INT32_MAX * 0.99) {
          EXPECT_NEAR(expected, table->Scaled[k], expected * 0.001 + 16) << u << "," << v;
        }
      }
    }
    if (q == 1) {
      EXPECT_EQ(1 << 17, table->Scaled[0]);
    }
    CodecFree(result);
  }
}

TEST(DeriveQuantTable, DecoderZeroQuantiser) {
  TestContext context;
  QuantTable source = AsymmetricTable();
  source.Values[5] = 0;
  void* result = nullptr;
  ASSERT_EQ(0, DeriveQuantTable(context.context, kDirectionDecode, &source, &result));
  const DerivedQuantTableDecoder* table = static_cast<const DerivedQuantTableDecoder*>(result);
  const int k = ZigzagOrder[5];
  EXPECT_EQ(0, table->Multiplier[k]);
  EXPECT_EQ(4, table->Shift[k]);  // s = 7
  EXPECT_EQ(0, table->Scaled[k]);
  CodecFree(result);
}

TEST(DeriveQuantTable, ExhaustedHeapAndBadDirection) {
  TestContext context;
  const QuantTable source = AsymmetricTable();
  void* result = nullptr;
  {
    CountingHeap heap;
    for (const int direction : {kDirectionEncode, kDirectionDecode}) {
      heap.FailAllocation(0);
      EXPECT_EQ(-1, DeriveQuantTable(context.context, direction, &source, &result));
      EXPECT_EQ(nullptr, result);
    }
    EXPECT_EQ(0u, heap.Live());
  }
  EXPECT_EQ(-13, DeriveQuantTable(context.context, 3, &source, &result));
}

}  // namespace
