// Converters from packed YUV pixel pairs (YUY2: Y0 U Y1 V; UYVY: U Y0 V Y1),
// whose bytes already are Y, Cb and Cr samples. The plain forms write 32-bit
// blocks (SIMDLevel 0); the Int16 forms write the same values as 16-bit
// blocks for the SIMD forward DCT, with MMX (SIMDLevel 1 and 2 only).
#pragma once

#include "codec/kernels/convert_common.h"

void ToBlocks444YUY2(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks444UYVY(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422YUY2(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422UYVY(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420YUY2(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420UYVY(const CodecContext* context, const uint8_t* const* rows, void* blocks);

void ToBlocks444YUY2Int16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks444UYVYInt16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422YUY2Int16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks422UYVYInt16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420YUY2Int16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
void ToBlocks420UYVYInt16(const CodecContext* context, const uint8_t* const* rows, void* blocks);
