// Packing a source picture into the memory of one input frame of the
// transform: 24-bit B, G, R or the packed 4:2:2 YUY2 and UYVY layouts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tools/frame_source.h"

enum class PackedFormat { Rgb24, Yuy2, Uyvy };

// Bytes of one row as the transform expects them: rows start on 4-byte
// boundaries.
size_t PackedRowBytes(PackedFormat format, int width);

// Writes frame into out (|stride| x height bytes). A negative stride means
// bottom-up rows: the bottom row comes first, as Media Foundation's default
// stride says for the frame. RGB and YCbCr are converted with the JPEG
// (JFIF) equations, and studio-range sources widened to the full range
// that JPEG samples use.
void PackFrame(const SourceFrame &frame, PackedFormat format, long stride, uint8_t *out);
