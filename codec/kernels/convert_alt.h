// Converters of the alternative colour transform (CodecFlags 0x20), which the
// decoder's alternative converter undoes. They write 32-bit blocks.
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocks444Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 2
void ToBlocks422Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 1
void ToBlocks420Alt(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 3
