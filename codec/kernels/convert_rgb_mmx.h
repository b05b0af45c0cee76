// SIMD colour converters (SIMDLevel 1 and 2, MMX): four pixels a step in
// 16-bit lanes with high-half multiplies, writing the 16-bit blocks that the
// SIMD forward DCT reads. MMX24 forms read B, G, R pixels, MMX32 forms B, G,
// R, x pixels; they read nothing from the context.
//
// Against the plain converters on the same pixels, Y entries are 0 to 3 units
// lower and chroma entries 3 below to 6 above.
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocksGrayMMX(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 0
void ToBlocks444MMX24(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks444MMX32(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422MMX24(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422MMX32(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420MMX24(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420MMX32(const CodecContext* context, const uint8_t* const* rows, void* blocks);
