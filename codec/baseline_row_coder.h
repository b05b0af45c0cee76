// The baseline (sequential DCT) MCU-row coder: one coder call converts,
// transforms, quantises and Huffman-codes the MCUs of one MCU row of a chunk,
// padding MCUs that the image edge cuts short, and puts the restart markers.
#pragma once
#include <cstdint>

#include "codec/codec_context.h"

// width: pixels of this row still to code (at most ChunkWidth); rowCount: the
// rows of the MCU row inside the image; rows: rowCount pointers at the first
// pixel of the chunk. 0 or the first coder or output error.
CodecStatus EncodeMCURowBaseline(CodecContext* context, int32_t width, int32_t rowCount, const uint8_t* const* rows);

