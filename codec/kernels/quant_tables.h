// Quantisation tables: scaling the base tables by the quality factor, and the
// derived tables that fold the forward DCT's output scale (AAN) and the
// quantiser into one multiplier per coefficient, or the inverse DCT's scale
// and the dequantiser into one for the decoder.
#pragma once

#include <cstdint>

#include "codec/codec_context.h"

// Encoder form. Entry 8*r + c: bits 31..16 the multiplier m (0..32767),
// bits 15..0 the zero threshold 16384 / m (0 when m is 0 or was capped). At
// SIMDLevel 0 entry 8*r + c is the coefficient of row r, column c; at the SIMD
// levels the entries are transposed. Multipliers[i] is the multiplier of entry
// T[i], T being the transposed zigzag order, so at the SIMD levels element i
// belongs to zigzag coefficient i. Multipliers points 32-byte aligned into the
// same heap block, which one CodecFree releases.
struct DerivedQuantTable {
  uint32_t Entries[64];
  int16_t* Multipliers;
};

// Decoder form, natural order: the multiplier m (0..32767), the shift 11 - s,
// and m << (11 - s) (the dequantisation factor the inverse DCT reads).
struct DerivedQuantTableDecoder {
  int32_t Multiplier[64];
  int32_t Shift[64];
  int32_t Scaled[64];
};

// dest[i] = clamp(factor * base[natural index of zigzag i] / 50, 2, 32767) for a
// natural-order base table; -36 for a factor outside 1..255, -13 for null.
CodecStatus ScaleQuantTable(const int32_t* base, int32_t qualityFactor, QuantTable* dest);

// The class handler of the slot machinery: from a QuantTable (zigzag order),
// direction 1 makes a DerivedQuantTable laid out for the context's SIMDLevel,
// direction 2 a DerivedQuantTableDecoder. -1 when out of memory.
CodecStatus DeriveQuantTable(CodecContext* context, int direction, const void* source,
                             void** result);
