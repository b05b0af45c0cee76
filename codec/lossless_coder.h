// Lossless coding (T.81 Annex H, Huffman, SOF3) with predictor 1 and no
// point transform: each sample is coded as its difference to the sample on
// its left, in the component's DC table. The first sample of a band and the
// sample after every restart marker are predicted from 2^(P-1) (P the sample
// precision), the first sample of every other row from the first sample of
// the row above.
//
// A row coder is called once per coder call of the driver with the samples
// still to code in its chunk of the row and the chunk's row pointer
// (rows[0]). RowState bit 0x1 marks the band's first row and bit 0x2 a call
// that begins a row; the coder clears 0x2 after its first pixel and 0x1 at
// the end of the call. With GatherStatistics set in the first ScanSpec the
// coders count the categories into the luminance DC statistics array and
// write nothing.
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/sampling_layouts.h"
#include "codec/kernels/huffman_tables.h"

typedef CodecStatus (*LosslessRowCoder)(CodecContext* context, int32_t samples, const uint8_t* const* rows);

// The row decoders for layouts 9..12, then the row encoders for the same
// layouts. The table is defined with the decoders, in the decoder library
// (which builds on this one); the encoder reaches its coders through
// LosslessEncoderOf, so the codec library alone links.
constexpr int32_t kLosslessCoderCount = 8;
constexpr int32_t kLosslessEncoderBase = 4;
extern const LosslessRowCoder LosslessCoderTable[kLosslessCoderCount];

// The encoder of a lossless layout (9..12); null for any other.
LosslessRowCoder LosslessEncoderOf(int32_t layout);

// The lossless layouts and the components of each pixel in them.
inline bool IsLosslessLayout(int32_t layout) {
  return layout >= kLayoutLosslessGray8 && layout <= kLayoutLosslessThree;
}
inline int32_t LosslessLayoutComponents(int32_t layout) { return layout == kLayoutLosslessThree ? 3 : 1; }

// RowState bits.
enum : int32_t {
  kRowStateFirstRow = 0x1,
  kRowStateRowStart = 0x2,
};

// The settings a lossless image is coded from, as StartCompress checks them
// once the geometry is resolved: a layout of 9..12 (-38; four-component
// lossless has no coder), and pixel bits and a sample precision that match
// the layout (-27: 8, 12 or 16 bits of gray, 24 or 32 bits of BGR; packed
// YUV has none of them).
CodecStatus CheckLosslessSettings(const CodecContext* context);

// The fast row coders, one per layout: 8-bit samples; 12-bit samples packed
// two in three bytes (the first in the low 12 bits of the little-endian word
// at byte 0, the second in the high 12 bits of the word at byte 1); 16-bit
// little-endian samples; BGR pixels of PixelCode (3 or 4) bytes coded as the three
// components R (byte 2), G (byte 1), B (byte 0).
CodecStatus LosslessEncodeGray8(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessEncodeGray12(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessEncodeGray16(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessEncodeBGR(CodecContext* context, int32_t samples, const uint8_t* const* rows);

// The general coder of any of layouts 9..12 (-38 for others), sample by
// sample through EncodeLosslessSample. With no restart interval and one
// component it codes the row through LosslessEncodeRowDifferences.
CodecStatus LosslessEncodeRow(CodecContext* context, int32_t samples, const uint8_t* const* rows);

// One component's row at once: the samples unpacked into LosslessRowBuffer
// as 32-bit values, each replaced by its difference to its predictor, and
// the list coded by EncodeLosslessDifferences. Layouts 9..11 (-38 for others).
CodecStatus LosslessEncodeRowDifferences(CodecContext* context, int32_t samples, const uint8_t* row);

// Codes a list of differences (each taken modulo 2^16 as a signed value)
// with one DC table: counted, or put into the CodeList (which holds at least
// Width pairs) and written through the bit writer, straight when the window
// has room for it, else pair by pair. -50 for a category the table has no
// code for, before anything of the list is written.
CodecStatus EncodeLosslessDifferences(CodecContext* context, const int32_t* differences, int32_t count,
                                      const HuffmanEncodeTable* table);

// Codes one sample against *predictor (which becomes the sample): counted,
// or its category's code and extra bits through PutBits. -50 as above.
CodecStatus EncodeLosslessSample(CodecContext* context, int32_t sample, int32_t* predictor,
                                 const HuffmanEncodeTable* table);
