// Plain colour converters from B, G, R pixels (PixelCode 1 to 4) into 32-bit
// blocks through the colour term tables, and the untransformed RGB converter.
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocksGray(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 0
void ToBlocks444(const CodecContext* context, const uint8_t* const* rows, void* blocks);   // layout 2
void ToBlocks422(const CodecContext* context, const uint8_t* const* rows, void* blocks);   // layout 1
void ToBlocks420(const CodecContext* context, const uint8_t* const* rows, void* blocks);   // layout 3
// Layout 6: blocks R, G, B, each channel level-shifted as it stands.
void ToBlocksRGB(const CodecContext* context, const uint8_t* const* rows, void* blocks);
