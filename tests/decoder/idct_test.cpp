// Inverse DCT: the telling blocks of every kernel as one table, the plain
// kernels against a double-precision inverse transform of the dequantised
// block, the SIMD kernels exactly against a model of their own 16-bit
// arithmetic and near the plain kernel (with the x87 check after every SIMD
// call), and every kernel's output within 16 bits on corrupt coefficients
// and extreme tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "codec/codec_heap.h"
#include "codec/kernels/quant_tables.h"
#include "codec/standard_tables.h"
#include "decoder/kernels/idct.h"
#include "tests/codec/kernels/kernel_test_support.h"
#include "tests/decoder/idct_simd_model.h"

using namespace kernel_test;

namespace {

const double kPi = std::acos(-1.0);

using Coefficients = std::array<int16_t, 64>;  // zigzag order
using Samples = std::array<int32_t, 64>;       // natural order
using Pixels = std::array<int, 64>;            // natural order, 0..2^P - 1

using TablePtr = std::unique_ptr<DerivedQuantTableDecoder, CodecFreeDeleter>;

TablePtr Derive(const QuantTable& q) { return DeriveFor<DerivedQuantTableDecoder>(q, kDirectionDecode, 0); }

std::vector<QuantTable> OrdinaryTables() {
  return {Uniform(1), Scaled(AnnexKLuminanceQuant, 50), Scaled(AnnexKChrominanceQuant, 50),
          Scaled(OwnLuminanceQuantBase, 25), Scaled(OwnLuminanceQuantBase, 100)};
}

enum Kernel { kPlain8, kPlain12, kMMX, kSSE };
const char* const kKernelNames[] = {"InverseDCT", "InverseDCT12", "InverseDCTMMX", "InverseDCTSSE"};

// The kernels this processor runs, plain first.
std::vector<Kernel> EightBitKernels() {
  std::vector<Kernel> kernels;
  for (int level : Levels()) kernels.push_back(level == 0 ? kPlain8 : level == 1 ? kMMX : kSSE);
  return kernels;
}

Samples RunKernel(Kernel kernel, const Coefficients& in, const DerivedQuantTableDecoder* table) {
  const Coefficients copy = in;
  Samples out{};
  if (kernel == kPlain8 || kernel == kPlain12) {
    (kernel == kPlain8 ? InverseDCT : InverseDCT12)(in.data(), out.data(), table);
  } else {
    alignas(32) int16_t narrow[64];
    (kernel == kMMX ? InverseDCTMMX : InverseDCTSSE)(in.data(), narrow, table);
    EXPECT_TRUE(X87Intact()) << "MMX state left set by " << kKernelNames[kernel];
    std::copy(narrow, narrow + 64, out.begin());
  }
  EXPECT_EQ(in, copy) << kKernelNames[kernel] << " changed its coefficients";
  return out;
}

// F(v, u) of ITU T.81 A.3.3 for samples of precision P, quantised by q
// (zigzag order) with rounding to nearest.
Coefficients ForwardQuantized(const Pixels& pixels, const QuantTable& q, int precision) {
  Coefficients out{};
  const int shift = 1 << (precision - 1);
  for (int i = 0; i < 64; ++i) {
    const int v = ZigzagOrder[i] / 8, u = ZigzagOrder[i] % 8;
    double sum = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        sum += (pixels[8 * y + x] - shift) * std::cos((2 * x + 1) * u * kPi / 16) *
               std::cos((2 * y + 1) * v * kPi / 16);
    const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
    out[i] = static_cast<int16_t>(std::lround(0.25 * cu * cv * sum / q.Values[i]));
  }
  return out;
}

// The inverse of A.3.3 on the dequantised block, in the block sample format
// ((sample - 2^(P-1)) * 2^(16-P)), clamped to what the kernels can give.
std::array<double, 64> ExactSamples(const Coefficients& c, const QuantTable& q, int precision) {
  std::array<double, 64> f{};
  for (int i = 0; i < 64; ++i) {
    const int v = ZigzagOrder[i] / 8, u = ZigzagOrder[i] % 8;
    const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
    const double value = static_cast<double>(c[i]) * q.Values[i];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        f[8 * y + x] += 0.25 * cu * cv * value * std::cos((2 * x + 1) * u * kPi / 16) *
                        std::cos((2 * y + 1) * v * kPi / 16);
  }
  const double scale = std::ldexp(1.0, 16 - precision), top = precision == 8 ? 32760 : 32767;
  for (double& s : f) s = std::clamp(s * scale, -32768.0, top);
  return f;
}

// The 8-bit sample the converters make of a block sample (rounded).
int Level8(int32_t s) { return std::clamp((s + 32768 + 128) >> 8, 0, 255); }

Pixels FilledPixels(const std::function<int(int x, int y)>& f) {
  Pixels p;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p[8 * y + x] = f(x, y);
  return p;
}

// In-range sample blocks (`top` is 2^P - 1): white noise, smooth gradients
// with a little noise, and patterns: flat black and white, checkerboards and
// stripes at full swing.
std::vector<Pixels> NoiseBlocks(int count, int top, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Pixels> blocks;
  for (int i = 0; i < count; ++i)
    blocks.push_back(FilledPixels([&](int, int) { return static_cast<int>(rng() % (top + 1)); }));
  return blocks;
}
std::vector<Pixels> SmoothBlocks(int count, int top, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Pixels> blocks;
  const int unit = (top + 1) / 256;
  for (int i = 0; i < count; ++i) {
    const int base = static_cast<int>(rng() % (top + 1));
    const int dx = static_cast<int>(rng() % 9) - 4, dy = static_cast<int>(rng() % 9) - 4;
    blocks.push_back(FilledPixels([&](int x, int y) {
      const int v = base + unit * (dx * x + dy * y + static_cast<int>(rng() % 3) - 1);
      return std::clamp(v, 0, top);
    }));
  }
  return blocks;
}
std::vector<Pixels> PatternBlocks(int top) {
  std::vector<Pixels> blocks;
  for (int v : {0, top}) blocks.push_back(FilledPixels([&](int, int) { return v; }));
  blocks.push_back(FilledPixels([&](int x, int y) { return (x + y) & 1 ? top : 0; }));
  blocks.push_back(FilledPixels([&](int x, int y) { return (x / 2 + y / 2) & 1 ? 0 : top; }));
  blocks.push_back(FilledPixels([&](int x, int) { return x < 4 ? 0 : top; }));
  blocks.push_back(FilledPixels([&](int, int y) { return y & 1 ? top : 0; }));
  return blocks;
}
std::vector<Pixels> SampleBlocks(int count, int top, uint32_t seed) {
  std::vector<Pixels> blocks = NoiseBlocks(count / 2, top, seed);
  for (const Pixels& p : SmoothBlocks(count / 2, top, seed + 1)) blocks.push_back(p);
  for (const Pixels& p : PatternBlocks(top)) blocks.push_back(p);
  return blocks;
}

Coefficients RandomCoefficients(std::mt19937& rng, int range) {
  Coefficients c;
  for (int16_t& v : c) v = static_cast<int16_t>(static_cast<int>(rng() % (2 * range + 1)) - range);
  return c;
}

// Tables whose entries run from 1 to the 16-bit DQT limit: the largest give
// the saturated factor 0x7FFFFFFF.
QuantTable RandomTable(std::mt19937& rng, int top) {
  QuantTable q;
  for (int& v : q.Values) v = 1 + static_cast<int>(rng() % top);
  return q;
}

}  // namespace

// The cases of one table: a coefficient block (zigzag position, value), the
// table, and the value every output element must take from each kernel.
TEST(InverseDCT, TellingBlocksGiveTheirValues) {
  struct Case {
    const char* name;
    bool twelveBit;
    int position, value;
    int quant;        // every entry, or 0 with the factor below
    int32_t factor0;  // M[0] set by hand
    int32_t plain, mmx, sse;
  } cases[] = {
      {"all zero", false, 0, 0, 16, 0, 0, 0, 0},
      {"all zero, 12-bit", true, 0, 0, 16, 0, 0, 0, 0},
      {"DC 8, q 1: sample 129", false, 0, 8, 1, 0, 256, 256, 256},
      {"DC 1100 clamps", false, 0, 1100, 1, 0, 32760, 32760, 32760},
      {"DC -1100 clamps", false, 0, -1100, 1, 0, -32768, -32768, -32768},
      {"DC -14, q 16: sample 100", false, 0, -14, 16, 0, -7168, -7168, -7168},
      {"12-bit DC 1", true, 0, 1, 1, 0, 2, 0, 0},
      {"12-bit DC -3", true, 0, -3, 1, 0, -6, 0, 0},
      {"12-bit DC 16383", true, 0, 16383, 1, 0, 32766, 0, 0},
      // 2 x 0x7FFFFFFF wraps to a negative 32-bit product; 3 x it wraps twice
      // back to a positive one, which only the 64-bit test catches.
      {"12-bit product overflows", true, 0, 2, 0, 0x7FFFFFFF, 32767, 0, 0},
      {"12-bit product overflows twice", true, 0, 3, 0, 0x7FFFFFFF, 32767, 0, 0},
      {"12-bit negative product overflows", true, 0, -2, 0, 0x7FFFFFFF, -32768, 0, 0},
      {"12-bit negative product overflows twice", true, 0, -3, 0, 0x7FFFFFFF, -32768, 0, 0},
      // 10000 x 2^17 dequantises to 40000: the plain kernel keeps it and
      // clamps at the end, MMX saturates it to 32767, SSE keeps 40000 - 65536.
      {"dequantised value beyond 16 bits", false, 0, 10000, 1, 0, 32760, 32760, -32768},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TablePtr table = Derive(Uniform(k.quant ? k.quant : 1));
    if (!k.quant) table->Scaled[0] = k.factor0;
    Coefficients in{};
    in[k.position] = static_cast<int16_t>(k.value);
    const std::vector<Kernel> kernels = k.twelveBit ? std::vector<Kernel>{kPlain12} : EightBitKernels();
    for (Kernel kernel : kernels) {
      const int32_t want = kernel == kMMX ? k.mmx : kernel == kSSE ? k.sse : k.plain;
      const Samples out = RunKernel(kernel, in, table.get());
      for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], want) << kKernelNames[kernel] << " element " << i;
    }
  }
}

// Over in-range blocks quantised by ordinary tables, the plain kernels stay
// near the exact transform. The bounds are measured: every product drops the
// low bit of its operand, so noise blocks reach 1.7 levels at 8 bits (439
// units) while the mean error stays near an eighth of a level. At 12 bits a
// dequantised value saturates where the 32-bit product would overflow (a
// full-swing edge does), so blocks that reach it are left out.
TEST(InverseDCT, PlainKernelsMatchTheExactTransform) {
  for (int precision : {8, 12}) {
    SCOPED_TRACE(precision);
    const std::vector<Pixels> blocks = SampleBlocks(300, (1 << precision) - 1, precision);
    double worst = 0, sum = 0;
    int count = 0;
    for (const QuantTable& q : OrdinaryTables()) {
      const TablePtr table = Derive(q);
      for (const Pixels& pixels : blocks) {
        const Coefficients c = ForwardQuantized(pixels, q, precision);
        bool saturates = false;
        for (int i = 0; i < 64; ++i)
          saturates |= std::llabs(int64_t{c[i]} * table->Scaled[ZigzagOrder[i]]) > INT32_MAX;
        if (saturates) {
          ASSERT_EQ(precision, 12) << "an 8-bit block must never saturate";
          continue;
        }
        const std::array<double, 64> exact = ExactSamples(c, q, precision);
        const Samples out = RunKernel(precision == 8 ? kPlain8 : kPlain12, c, table.get());
        for (int i = 0; i < 64; ++i, ++count) {
          const double e = std::fabs(out[i] - exact[i]);
          worst = std::max(worst, e);
          sum += e;
        }
      }
    }
    EXPECT_GT(count, 64 * 1400);
    EXPECT_LE(worst, precision == 8 ? 448 : 32);
    EXPECT_LE(sum / count, precision == 8 ? 40 : 4);
  }
}

// Each SIMD kernel gives exactly what its own 16-bit arithmetic gives: over
// blocks from in-range samples, over random coefficients of every size
// (dequantised values beyond 16 bits included) and over random tables up to
// the 16-bit DQT limit, whose factors saturate, and over sparse blocks.
TEST(InverseDCTSIMD, EachKernelComputesItsOwnArithmeticExactly) {
  if (DetectSIMDLevel() == 0) GTEST_SKIP() << "no MMX";
  std::mt19937 rng(21);
  struct Set {
    std::string name;
    std::vector<Coefficients> blocks;
    std::vector<QuantTable> tables;
  };
  std::vector<Set> sets(4);
  sets[0].name = "in-range samples";
  for (const QuantTable& q : OrdinaryTables())
    for (const Pixels& p : SampleBlocks(60, 255, 22)) sets[0].blocks.push_back(ForwardQuantized(p, q, 8));
  sets[0].tables = OrdinaryTables();
  sets[1].name = "random coefficients";
  for (int range : {16, 256, 2047, 32767})
    for (int i = 0; i < 60; ++i) sets[1].blocks.push_back(RandomCoefficients(rng, range));
  sets[1].tables = {Uniform(1), Scaled(AnnexKLuminanceQuant, 50), RandomTable(rng, 255)};
  sets[2].name = "random 16-bit tables";
  for (int i = 0; i < 100; ++i) sets[2].blocks.push_back(RandomCoefficients(rng, 2047));
  for (int i = 0; i < 4; ++i) sets[2].tables.push_back(RandomTable(rng, 65535));
  // Blocks with few coefficients, which the kernels may take by shortcuts:
  // DC alone at every size, one coefficient at each position, and the first
  // n positions filled.
  sets[3].name = "sparse blocks";
  for (int dc : {1, -1, 255, -256, 2047, -2048, 16383, 32767, -32768}) {
    Coefficients c{};
    c[0] = static_cast<int16_t>(dc);
    sets[3].blocks.push_back(c);
  }
  for (int position = 1; position < 64; ++position) {
    Coefficients c{};
    c[0] = static_cast<int16_t>(static_cast<int>(rng() % 2048) - 1024);
    c[position] = static_cast<int16_t>(static_cast<int>(rng() % 512) - 256);
    sets[3].blocks.push_back(c);
  }
  for (int n = 2; n <= 16; ++n) {
    Coefficients c = RandomCoefficients(rng, 300);
    std::fill(c.begin() + n, c.end(), int16_t{0});
    sets[3].blocks.push_back(c);
  }
  sets[3].tables = {Uniform(1), Scaled(AnnexKChrominanceQuant, 50), RandomTable(rng, 255), RandomTable(rng, 65535)};
  for (int level : Levels()) {
    if (level == 0) continue;
    const Kernel kernel = level == 1 ? kMMX : kSSE;
    for (const Set& set : sets) {
      for (size_t t = 0; t < set.tables.size(); ++t) {
        const TablePtr table = Derive(set.tables[t]);
        for (size_t b = 0; b < set.blocks.size(); ++b) {
          const Samples out = RunKernel(kernel, set.blocks[b], table.get());
          const idct_model::Block16 want = idct_model::InverseDCT(level, set.blocks[b].data(), table->Scaled);
          for (int i = 0; i < 64; ++i)
            ASSERT_EQ(out[i], want[i]) << kKernelNames[kernel] << ", " << set.name << " block " << b << " table "
                                       << t << " element " << i;
        }
      }
    }
  }
}

// Over in-range blocks (noise, smooth, flat, chequered) the SIMD kernels stay
// within 512 units of the plain kernel, and their 8-bit samples within one
// level of its samples but in a few of every 10^4 (measured: MMX 12 of
// 257920, SSE 3), where the truncations of both kernels add up to cross
// two level boundaries; never more than two.
TEST(InverseDCTSIMD, StaysNearThePlainKernel) {
  if (DetectSIMDLevel() == 0) GTEST_SKIP() << "no MMX";
  std::vector<Pixels> blocks = NoiseBlocks(400, 255, 23);
  for (const Pixels& p : SmoothBlocks(400, 255, 24)) blocks.push_back(p);
  for (const Pixels& p : PatternBlocks(255)) blocks.push_back(p);
  for (Kernel kernel : EightBitKernels()) {
    if (kernel == kPlain8) continue;
    int worstUnits = 0, worstLevels = 0, beyondOne = 0, total = 0;
    for (const QuantTable& q : OrdinaryTables()) {
      const TablePtr table = Derive(q);
      for (const Pixels& pixels : blocks) {
        const Coefficients c = ForwardQuantized(pixels, q, 8);
        const Samples plain = RunKernel(kPlain8, c, table.get());
        const Samples simd = RunKernel(kernel, c, table.get());
        for (int i = 0; i < 64; ++i, ++total) {
          const int levels = std::abs(Level8(simd[i]) - Level8(plain[i]));
          worstUnits = std::max(worstUnits, std::abs(simd[i] - plain[i]));
          worstLevels = std::max(worstLevels, levels);
          beyondOne += levels > 1;
        }
      }
    }
    EXPECT_LE(worstUnits, 512) << kKernelNames[kernel];
    EXPECT_LE(worstLevels, 2) << kKernelNames[kernel];
    EXPECT_LE(beyondOne, 5e-4 * total) << kKernelNames[kernel];
  }
}

// Corrupt coefficients and extreme tables: every plain output lies within
// the block sample range (8-bit: multiples of 8 up to 32760), so a converter
// never sees a value beyond 16 bits; the arithmetic wraps or saturates
// without undefined behaviour (the sanitizer build runs this too).
TEST(InverseDCT, OutputsStayWithinTheSampleRange) {
  std::mt19937 rng(24);
  for (int t = 0; t < 12; ++t) {
    const TablePtr table = Derive(RandomTable(rng, t < 6 ? 255 : 65535));
    for (int b = 0; b < 100; ++b) {
      const Coefficients c = RandomCoefficients(rng, 32767);
      for (Kernel kernel : {kPlain8, kPlain12}) {
        const Samples out = RunKernel(kernel, c, table.get());
        for (int i = 0; i < 64; ++i) {
          ASSERT_GE(out[i], -32768) << kKernelNames[kernel];
          ASSERT_LE(out[i], kernel == kPlain8 ? 32760 : 32767) << kKernelNames[kernel];
          if (kernel == kPlain8) {
            ASSERT_EQ(out[i] % 8, 0);
          }
        }
      }
    }
  }
}
