// Progressive decoding (T.81 Annex G, Huffman coding): the scans of a
// progressive image, and the scans of a sequential image whose first scan
// leaves components out, are gathered in the whole-image coefficient store
// (codec/coefficient_store.h) one pass over the image per scan; the rows
// come out of the store by the inverse DCT and the colour converters, during
// a pass that is shown or in a final output pass.
//
// The store holds one MCU row after another, each of the row's MCUs in
// turn; an MCU holds its frame components' blocks in frame order, each
// component's H x V blocks row by row, each block 64 int16 coefficients in
// zigzag order. Positions are counted in coefficients (bytes are twice as
// many). First scans store their values shifted left by Al; refinements add
// bits in place.
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"

// One block's part of a first scan (Ah 0): the DC difference when Ss is 0,
// then the band max(Ss, 1)..Se with end-of-band runs across blocks
// (EOBRun). 0; -37 for an invalid code or a run that passes Se (the reader
// then written back onto the code); or an input error.
CodecStatus DecodeProgressiveFirst(CodecContext* context, int16_t* block, int32_t* predictor,
                                   const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac);
// One block's part of a refinement scan (Ah above 0): bit Al of the DC
// coefficient when Ss is 0, then the band's new coefficients of +-2^Al and
// the correction bits of those already nonzero. 0; -37; -62 for a symbol
// whose size is neither 0 nor 1 (the reader is not written back); or an
// input error.
CodecStatus DecodeProgressiveRefine(CodecContext* context, int16_t* block, const HuffmanDecodeTable* ac);

// The current scan's data of the MCUs of one chunk of the MCU row at
// CoefficientPosition into the store (made at the first call), then, when
// OutputThisPass is set, those MCUs into rows (rect and rows as
// DecodeMCURowBaseline takes them). A one-component scan codes its
// component's blocks inside the component's size and needs chunks as wide
// as the image (-45 otherwise). The row stops where the data ends
// (DataEnded) or the next scan header is read (NextScanRead). 0, the
// store's errors (-1, -13), the decoders' errors, or -806 with ResumeMCU at
// the MCU for the driver's resynchronisation.
CodecStatus DecodeScansProgressive(CodecContext* context, const int32_t rect[4], uint8_t* const* rows);

// The inverse DCT and colour conversion of the stored MCUs of one chunk into
// rows: with useStart 0 those at CoefficientPosition, which then moves past
// them; with useStart 1 those at startOffset (in coefficients), leaving
// CoefficientPosition as it was. 0, -40 without a converter, or the store's
// errors.
CodecStatus OutputProgressiveRows(CodecContext* context, const int32_t rect[4], uint8_t* const* rows,
                                  uint64_t startOffset, int32_t useStart);

// The end of a scan pass of DecompressRows: unless the data has ended, the
// markers up to the next scan are read (after a resynchronisation when none
// was seen); the walk, the store position, the end-of-band run and the
// restart state start again. Without a next scan the image is complete when
// this pass showed its rows down to the region's bottom (`bottom`, the last
// rectangle's bottom): *complete 1 and state 0; otherwise state 3, the
// final output pass. 0 or the readers' errors.
CodecStatus EndProgressiveScanPass(CodecContext* context, int32_t bottom, int32_t* complete);
