// Lossless decoding (T.81 Annex H, Huffman, SOF3): one MCU row of a lossless
// image is one image row, decoded chunk by chunk straight into output
// pixels: 8-bit gray, 12-bit gray packed two samples in three bytes (the
// first in bits 0..11 of the little-endian group), 16-bit little-endian
// gray, or BGR bytes of the three components R (byte 2), G (1), B (0).
//
// Three routes, chosen per chunk by DecodeLosslessChunk: the fast row
// decoders of LosslessCoderTable (predictor 1, no point transform, every
// component in the scan), DecodeLosslessRowsSimple (one component, no
// restart interval, no point transform) and DecodeLosslessRows for any
// scan. All give the same samples.
//
// Samples are kept modulo 2^16 and, with a point transform Al, as the
// transformed values: predictions are formed from them as T.81 H.1.2.1
// does, and the output is the value shifted left by Al. The first sample of
// the scan and of every restart interval is predicted from 2^(P-Al-1), and
// the rest of the row a restart interval begins in is treated as a first
// row (selection 1); the first sample of every other row is predicted from
// the one above it.
//
// A marker inside the data makes the reader supply zero bits until
// ProcessRestartAndMarkers deals with it: before every sample (general
// decoder, BGR), at each restart boundary and row start (gray), whenever a
// run of differences stops (simple decoder).
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"

// Test seam: the route of every later chunk. A forced route the scan cannot
// take (fast or simple) gives way to the general decoder.
enum : int32_t {
  kLosslessRouteChosen = 0,  // the decoder's own choice
  kLosslessRouteFast = 1,
  kLosslessRouteSimple = 2,
  kLosslessRouteGeneral = 3,  // DecodeLosslessRows without its hand-over to the simple decoder
};
void ForceLosslessRoute(int32_t route);

// StartDecompress's checks of a lossless frame once its layout and bands are
// planned: -38 for a layout outside 9..12 or more frame components than the
// layout has; -45 for packed 12-bit rows cut into chunks of an odd width.
CodecStatus CheckLosslessLayout(const CodecContext* context);
// The two row buffers (LosslessRowBuffer and DecoderBuffers[0], one row of
// 32-bit values per layout component) and the staging row of a cut chunk
// (DecoderBuffers[1]); -1 when one cannot be had.
CodecStatus AllocLosslessRowBuffers(CodecContext* context);

// One chunk of the current row, from column chunkX: every sample of the
// chunk is decoded; the pixels of rect (relative to the chunk; left >= right
// for none) are written into rows[0], which points at rect's left pixel.
CodecStatus DecodeLosslessChunk(CodecContext* context, int32_t chunkX, const int32_t rect[4],
                                uint8_t* const* rows);

// The row decoders. Each decodes the samples from LosslessColumn to
// LosslessColumnEnd and writes them into rows[0] (at LosslessColumn's
// pixel) unless it is null.
CodecStatus DecodeLosslessRows(CodecContext* context, uint8_t* const* rows, const uint8_t* previous);
CodecStatus DecodeLosslessRowsSimple(CodecContext* context, uint8_t* const* rows);
// The fast members (LosslessRowCoder): `samples` samples, LosslessColumn on.
CodecStatus LosslessDecodeGray8(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessDecodeGray12(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessDecodeGray16(CodecContext* context, int32_t samples, const uint8_t* const* rows);
CodecStatus LosslessDecodeBGR(CodecContext* context, int32_t samples, const uint8_t* const* rows);

// One difference with the table dc, added to the prediction of ra, rb, rc
// chosen by rowState (0x1 first row: selection 1, with 0x2 too the seed;
// 0x2 alone: selection 2; else the scan's); *result is modulo 2^16. -37 for
// an invalid code or a category above 16 (16 is the difference 32768).
CodecStatus DecodeLosslessDiff(CodecContext* context, int32_t* result, const HuffmanDecodeTable* dc,
                               int32_t rowState, int32_t ra, int32_t rb, int32_t rc);
// Up to *count differences into differences, stopping early once the
// reader has no valid bits left (a marker or the end); *count = decoded.
CodecStatus DecodeLosslessDiffRun(CodecContext* context, int32_t* differences, int32_t* count,
                                  const HuffmanDecodeTable* dc);
// count differences of one component into samples in place, with the row
// above in previous: the first value of a row (RowState 0x2) against the
// seed in the first row or with CodecFlags 0x40000000, else against the
// value above; the others against the prediction of `predictor`
// (selection 1 in the first row), modulo 2^16. Not at a row's start,
// row[-1] and previous[-1] are the values on the left.
void UndoLosslessPrediction(CodecContext* context, int32_t* row, const int32_t* previous, int32_t count,
                            int32_t predictor);

// Row functions of the library.
// Replaces count samples by their selection-1 differences, the first
// against *carry, which then takes the first sample.
void PredictLosslessRow(int32_t* carry, int32_t* samples, int32_t count);
// count samples (pixels of three for layout 12) in the output format of
// layout 9..12; other layouts write nothing.
void PackLosslessRow(const int32_t* samples, uint8_t* destination, int32_t count, int32_t layout);
// The reverse of PackLosslessRow.
void UnpackLosslessRow(int32_t* destination, const uint8_t* source, int32_t count, int32_t layout);
