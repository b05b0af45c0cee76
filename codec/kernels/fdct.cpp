#include "codec/kernels/fdct.h"

#include "codec/kernels/fdct_zigzag.h"
#include "codec/kernels/quant_tables.h"

namespace {

// Fixed-point constants in units of 2^-15.
constexpr int32_t kCos4 = 23170;  // cos(pi/4)
constexpr int32_t kSin8 = 12540;  // sin(pi/8)
constexpr int32_t kCos8 = 30274;  // cos(pi/8)

inline int32_t R(int32_t v, int32_t k) { return (v * k + 16384) >> 15; }

// The butterfly network: eight values to the eight scaled DCT outputs, five
// multiplications; every stage but the last halves, so the results stay
// within twice the input's range.
inline void Network(const int32_t* x, int stride, int32_t* z) {
  int32_t a[4], d[4];
#pragma GCC unroll 8
  for (int k = 0; k < 4; ++k) {
    a[k] = (x[k * stride] + x[(7 - k) * stride]) >> 1;
    d[k] = (x[k * stride] - x[(7 - k) * stride]) >> 1;
  }
  const int32_t b0 = (a[0] + a[3]) >> 1, b1 = (a[1] + a[2]) >> 1;
  const int32_t c0 = (a[0] - a[3]) >> 1, c1 = (a[1] - a[2]) >> 1;
  const int32_t p0 = (d[0] - d[3]) >> 1, p1 = (d[1] - d[2]) >> 1;
  const int32_t m1 = R(c1, kCos4), m2 = R(d[2], kCos4), m3 = R(d[3], kCos4);
  const int32_t t = (c0 - c1) >> 1;
  const int32_t w = (p1 - m3) >> 1;
  const int32_t q = (((p0 - m2) >> 1) - w) >> 1;
  const int32_t m5 = R(w, kSin8);
  const int32_t h = (p1 + m3) >> 1;
  const int32_t s = (((p0 + m2) >> 1) - h) >> 1;
  const int32_t m7 = R(h, kCos8);
  z[0] = b0 + b1;
  z[4] = b0 - b1;
  z[2] = t + m1;
  z[6] = t - m1;
  z[3] = q + m5;
  z[5] = q - m5;
  z[1] = s + m7;
  z[7] = s - m7;
}

// Both passes; x receives X(v, u) at natural index 8*v + u.
inline void Transform(const int32_t* input, int32_t* x) {
  alignas(32) int32_t work[64];
  int32_t z[8];
#pragma GCC unroll 8
  for (int y = 0; y < 8; ++y) {
    Network(input + 8 * y, 1, z);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) work[8 * y + k] = z[k] >> 1;
  }
#pragma GCC unroll 8
  for (int u = 0; u < 8; ++u) {
    Network(work + u, 8, z);
#pragma GCC unroll 8
    for (int v = 0; v < 8; ++v) x[8 * v + u] = z[v] & ~1;
  }
}

inline int32_t Multiplier(uint32_t entry) { return static_cast<int32_t>(entry >> 16); }
inline int32_t Threshold(uint32_t entry) { return static_cast<int32_t>(entry & 0xFFFF); }

// 8-bit rule. Below the zero threshold (16384 / m) the rounding gives 0 by
// itself, so the threshold needs no test here.
inline int32_t Quantize8(int32_t x, uint32_t entry) { return (x * Multiplier(entry) + 16384) >> 15; }

// 12-bit rule: the threshold zeroes what the finer rounding would keep.
inline int32_t Quantize12(int32_t x, uint32_t entry) {
  const int32_t magnitude = x < 0 ? -x : x;
  const int32_t q = (x * Multiplier(entry) + 1024) >> 11;
  return magnitude < Threshold(entry) ? 0 : q;
}

}  // namespace

void ForwardDCT(const int32_t* input, int32_t* output, const DerivedQuantTable* table, int twelveBit) {
  int32_t x[64];
  Transform(input, x);
  const uint32_t* entries = table->Entries;
  if (twelveBit) {
    for (int n = 0; n < 64; ++n) output[kZigzagPosition[n]] = Quantize12(x[n], entries[n]);
  } else {
    for (int n = 0; n < 64; ++n) output[kZigzagPosition[n]] = Quantize8(x[n], entries[n]);
  }
}

void QuantizeBlock(int32_t* coefficients, int32_t* output, const DerivedQuantTable* table) {
  for (int n = 0; n < 64; ++n) coefficients[n] = Quantize8(coefficients[n], table->Entries[n]);
  for (int n = 0; n < 64; ++n) output[kZigzagPosition[n]] = coefficients[n];
}

void QuantizeBlock12(const int32_t* coefficients, int32_t* output, const DerivedQuantTable* table) {
  for (int n = 0; n < 64; ++n) output[kZigzagPosition[n]] = Quantize12(coefficients[n], table->Entries[n]);
}
