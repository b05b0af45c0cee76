#include "codec/kernels/quant_tables.h"

#include <cstring>

#include "codec/codec_heap.h"
#include "codec/standard_tables.h"

namespace {

constexpr uint32_t kMaxMultiplier = 32767;
// Quantisers stay within the signed 16-bit range the kernels multiply in.
constexpr uint32_t kMaxQuantValue = 32767;
constexpr uint32_t kMinQuantValue = 2;

// AAN scale factors in units of 1/30000: 30000 / sqrt(2) for k = 0, else
// 30000 * cos(k pi / 16).
constexpr uint32_t kScale[8] = {21213, 29423, 27716, 24944, 21213, 16667, 11480, 5852};
// Powers of two the forward DCT's butterflies leave in each frequency.
constexpr uint32_t kScaleShift[8] = {0, 2, 1, 2, 0, 2, 1, 2};

int TransposedIndex(int natural) { return ((natural & 7) << 3) | (natural >> 3); }

uint32_t ScaleProduct(int u, int v) { return (kScale[u] * kScale[v] + 15000) / 30000; }

int FloorLog2(uint32_t value) {
  int bits = -1;
  while (value != 0) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

CodecStatus DeriveEncoderTable(int simdLevel, const QuantTable* source, void** result) {
  // The 16-bit copy must start on a 32-byte boundary for the SIMD kernels.
  const size_t bytes = sizeof(DerivedQuantTable) + 64 * sizeof(int16_t) + 31;
  uint8_t* block = static_cast<uint8_t*>(CodecAlloc(bytes));
  if (block == nullptr) return -1;
  DerivedQuantTable* table = reinterpret_cast<DerivedQuantTable*>(block);
  const uintptr_t tail = reinterpret_cast<uintptr_t>(block + sizeof(DerivedQuantTable));
  table->Multipliers = reinterpret_cast<int16_t*>((tail + 31) & ~uintptr_t{31});

  // The SIMD kernels leave their block transposed, so their table is too.
  const bool transposed = simdLevel == 1 || simdLevel == 2;
  uint32_t values[64];
  for (int i = 0; i < 64; ++i) {
    const int natural = ZigzagOrder[i];
    values[transposed ? TransposedIndex(natural) : natural] =
        static_cast<uint32_t>(source->Values[i]);
  }
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // Scaled tables hold at least 2; a zero from elsewhere must not divide.
      uint32_t b = values[8 * u + v];
      if (b == 0) b = 1;
      const uint32_t f = ScaleProduct(u, v);
      const uint32_t g = ((1u << (kScaleShift[u] + kScaleShift[v] + 11)) * f + 15000) / 30000;
      const uint32_t m = (g + b / 2) / b;
      uint32_t entry;
      if (m > kMaxMultiplier) {
        entry = kMaxMultiplier << 16;
      } else {
        entry = (m << 16) | (m != 0 ? 16384 / m : 0);
      }
      table->Entries[8 * u + v] = entry;
    }
  }
  for (int i = 0; i < 64; ++i) {
    table->Multipliers[i] =
        static_cast<int16_t>(table->Entries[TransposedIndex(ZigzagOrder[i])] >> 16);
  }
  *result = table;
  return 0;
}

CodecStatus DeriveDecoderTable(const QuantTable* source, void** result) {
  DerivedQuantTableDecoder* table =
      static_cast<DerivedQuantTableDecoder*>(CodecAlloc(sizeof(DerivedQuantTableDecoder)));
  if (table == nullptr) return -1;
  uint32_t values[64];
  for (int i = 0; i < 64; ++i) values[ZigzagOrder[i]] = static_cast<uint32_t>(source->Values[i]);
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int k = 8 * u + v;
      const uint32_t b = values[k];
      // s normalises b to 8 bits; 16-bit tables make it negative, so the
      // power 2^(s + 7) can fall below 1: divide instead, in 64 bits.
      const int s = b == 0 ? 7 : 7 - FloorLog2(b);
      const uint64_t product = uint64_t{b} * ScaleProduct(u, v);
      const int power = s + 7;
      uint64_t m;
      if (power >= 0) {
        m = ((product << power) + 15000) / 30000;
      } else {
        m = (product + (uint64_t{15000} << -power)) / (uint64_t{30000} << -power);
      }
      if (m > kMaxMultiplier) m = kMaxMultiplier;
      const int shift = 11 - s;
      // Very large 16-bit quantisers do not fit the 32-bit factor: saturate.
      const uint64_t scaled = m << shift;
      table->Multiplier[k] = static_cast<int32_t>(m);
      table->Shift[k] = shift;
      table->Scaled[k] = scaled > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(scaled);
    }
  }
  *result = table;
  return 0;
}

}  // namespace

CodecStatus ScaleQuantTable(const int32_t* base, int32_t qualityFactor, QuantTable* dest) {
  if (base == nullptr || dest == nullptr) return -13;
  if (qualityFactor < 1 || qualityFactor > 255) return -36;
  for (int i = 0; i < 64; ++i) {
    uint32_t q = static_cast<uint32_t>(qualityFactor) * static_cast<uint32_t>(base[ZigzagOrder[i]]) / 50;
    if (q > kMaxQuantValue) q = kMaxQuantValue;
    if (q < kMinQuantValue) q = kMinQuantValue;
    dest->Values[i] = static_cast<int32_t>(q);
  }
  return 0;
}

CodecStatus DeriveQuantTable(CodecContext* context, int direction, const void* source,
                             void** result) {
  if (context == nullptr || source == nullptr || result == nullptr) return -13;
  *result = nullptr;
  const QuantTable* table = static_cast<const QuantTable*>(source);
  if (direction == kDirectionEncode) return DeriveEncoderTable(context->SIMDLevel, table, result);
  if (direction == kDirectionDecode) return DeriveDecoderTable(table, result);
  return -13;
}
