// Forward DCT and quantisation of one 8 x 8 block, at the three processor
// levels. Input: 64 level-shifted samples in natural order (the colour
// converters' output); output: 64 quantised coefficients in zigzag
// order. The transform is scaled: its output scale and the division by the
// quantiser are folded into the DerivedQuantTable's multipliers, so a block
// costs no division.
//
// The plain kernel is the reference. In 8-bit mode the SIMD kernels agree with
// it within one unit per coefficient (ForwardDCTMMX rarely two); in 12-bit
// mode they differ by several units, since the quantiser is finer than their
// 16-bit arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

struct DerivedQuantTable;

// SIMDLevel 0: int32 input, left unchanged; int32 output. The table is laid
// out for level 0 (natural order). A coefficient below the table's zero
// threshold quantises to 0 (in 12-bit mode too).
void ForwardDCT(const int32_t* input, int32_t* output, const DerivedQuantTable* table, int twelveBit);

// SIMDLevel 1 (MMX) and 2 (MMX with the SSE additions): int16 input, every
// entry within -16384..16383, transformed in place (its content is lost);
// int16 output. The table is laid out for the SIMD levels; only its 16-bit
// multipliers are read.
void ForwardDCTMMX(int16_t* block, int16_t* output, const DerivedQuantTable* table, int twelveBit);
void ForwardDCTSSE(int16_t* block, int16_t* output, const DerivedQuantTable* table, int twelveBit);

// Library operations beside the kernels. QuantizeBlock quantises 64 natural
// order coefficients in place with the 8-bit rule, then stores them in
// zigzag order; QuantizeBlock12 quantises with the 12-bit rule (threshold
// included) straight into zigzag order. Level-0 tables.
void QuantizeBlock(int32_t* coefficients, int32_t* output, const DerivedQuantTable* table);
void QuantizeBlock12(const int32_t* coefficients, int32_t* output, const DerivedQuantTable* table);

// Copies bytes singly up to the destination's next 32-byte boundary, then in
// 32-byte pieces, then the rest. Needs SIMDLevel 1 or more.
void CopyAlignedMMX(void* destination, const void* source, size_t length);
