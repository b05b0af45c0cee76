// Converter of 12-bit gray (PixelCode 11: two samples in three bytes) into
// 32-bit blocks of (s - 2048) * 8.
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocksGray12(const CodecContext* context, const uint8_t* const* rows, void* blocks);  // layout 8

// The bytes that hold the first `samples` 12-bit samples of a row.
constexpr int Gray12RowBytes(int samples) { return (3 * samples + 1) / 2; }
