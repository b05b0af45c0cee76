// Converter of the four-component layouts (7, 15, 16) into 32-bit blocks.
// The components are Y, Cb and Cr of the B, G, R bytes (as the plain
// converters compute them) and the pixel's fourth byte (255, opaque, for
// pixels without one). Each component fills its BlocksPerMCU blocks, in
// raster order, from the whole MCUWidth x MCUHeight area at its own sampling
// factors; a subsampled entry is the mean of the entries of its pixels.
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocksFourComponent(const CodecContext* context, const uint8_t* const* rows, void* blocks);
