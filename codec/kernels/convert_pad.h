// Completion of an MCU that the right or bottom edge of the image cuts short.
#pragma once

#include "codec/kernels/convert_common.h"

// Fills the first MCUHeight padding rows of `context` (PaddedRowPointers) from
// the `validRows` image rows of `rows`, of which the first `validWidth` pixels
// lie inside the image: pixels right of the valid width repeat the last valid
// pixel of their row, rows below the valid rows repeat the last valid row, and
// an MCU with nothing valid is mid-gray (every byte 0x80; Y = U = V = 128).
// Only the bytes of the valid pixels are read, except that packed YUV reads
// its last pixel pair whole (a pair shares its chroma, and a row of odd width
// still holds the pair).
void PadMCURows(CodecContext* context, const uint8_t* const* rows, int validWidth, int validRows);
