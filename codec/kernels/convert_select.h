// The one dispatch point of the colour converters into blocks.
#pragma once

#include "codec/kernels/convert_common.h"

// Chooses the converter for the context's LayoutWork, PixelFormatWork,
// CodecFlags 0x20 and SIMDLevel. `flags` comes in with ConverterMaySIMD (and
// Converter12Bit) as the caller set them; the selector adds ConverterNarrow
// when the chosen converter writes 32-bit blocks while the forward DCT of a
// SIMD level reads 16-bit ones (the caller then calls NarrowBlocksToInt16
// after each converter call).
void SelectToBlocksConverter(const CodecContext* context, ToBlocksConverter* converter,
                             ConverterFlags* flags);

// Layouts without a converter (4 and 5): writes nothing.
void ToBlocksNone(const CodecContext* context, const uint8_t* const* rows, void* blocks);

// Replaces `entries` 32-bit block entries in place by 16-bit ones: int16 entry
// k := the low 16 bits of int32 entry k, k in increasing order.
void NarrowBlocksToInt16(void* blocks, int entries);
