// The decoder driver: turns a CodecContext whose source is installed into
// pixel rows. StartDecompress reads the headers, resolves the output layout,
// derives the decode tables, plans the bands and arms the bit reader;
// DecompressRows then delivers the image band buffer by band buffer into the
// caller's row table, MCU row by MCU row, writing only the pixels inside
// DecodeRegion (everything is entropy-decoded).
//
// Lossless rows go through decoder/lossless_decoder.h. Progressive images,
// and sequential images whose first scan leaves components out, are gathered
// scan by scan in the coefficient store (decoder/progressive_decoder.h).
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/encoder_driver.h"  // kRectLeft .. kRectBottom
#include "codec/kernels/quant_tables.h"
#include "decoder/decoder_tables.h"
#include "decoder/kernels/from_blocks_common.h"

// CodecState values of the decoder.
enum : int32_t {
  kCodecDecoding = 2,     // sequential data, or a progressive image's scans
  kCodecOutputPass = 3,   // the final output pass of a progressive image
};

// Block format mode bits are those of decoder/kernels/from_blocks_select.h.

// 0 on success, the context then in state 2. -31 outside state 0, -53 without
// a SourceCallback, -9 for an OutputKind other than 0 and 1 or an image this
// build does not decode, -38 for a lossless frame without a lossless layout
// that holds its components, -45 for packed 12-bit lossless rows planned in
// chunks of an odd width, -1 without memory for its row buffers, -49/-50/-51 a missing table, -54/-55 more than four
// distinct DC/AC tables, -56 a DecodeRegion that starts outside the image or
// not on a byte boundary, -58, -40/-41, and the readers' errors.
CodecStatus StartDecompress(CodecContext* context);

// Decodes the next band buffer. rows holds one pointer per image row, each
// at the band buffer's left column. On 0, rect is the part written by this
// call; left >= right means the image is finished. -806 leaves the state as
// it was; any other error ends the decode (state 0). With a worker pool, the
// tasks queued by the call have run when it returns.
CodecStatus DecompressRows(CodecContext* context, uint8_t* const* rows, int32_t rect[4]);

// The current MCU row of the current band buffer, chunk by chunk.
CodecStatus DecompressBand(CodecContext* context, uint8_t* const* rows);
// One chunk of a sequential DCT scan; rect is relative to the chunk's left
// column and the MCU row's top row, rows holds its rows (index 0 = rect top),
// each at the rect's left pixel.
CodecStatus DecodeMCURowBaseline(CodecContext* context, const int32_t rect[4], uint8_t* const* rows);
// What the row decoders share. The decode-direction table of a class for a
// frame component; whether MCU m of a chunk meets rect (relative to the
// chunk, as DecodeMCURowBaseline takes it); the inverse DCT of one block into
// samples by precision and SIMD level, and the bytes of one block of them;
// the conversion of the MCU in BlockArea into rows (index 0 = rect top, each
// at the rect's left pixel), straight or through the MCU buffer when rect
// cuts it, after the widening or narrowing of the block format mode.
inline const void* DerivedDecodeTable(const CodecContext* context, int32_t tableClass, int32_t component) {
  return DerivedOf(context, tableClass, component);
}
bool MCUIsWritten(const CodecContext* context, const int32_t rect[4], int32_t m);
void InverseTransformBlock(const CodecContext* context, const int16_t* coefficients, uint8_t* out,
                           const DerivedQuantTableDecoder* quant);
int32_t BlockSampleBytes(const CodecContext* context);
void WriteMCU(CodecContext* context, FromBlocksConverter converter, int32_t mode, const int32_t rect[4],
              uint8_t* const* rows, int32_t m);
// WriteMCU from samples in `blocks`, cut MCUs going through workRows (32 rows
// of 128 bytes): a worker's own areas.
void WriteMCUSamples(const CodecContext* context, FromBlocksConverter converter, int32_t mode, const int32_t rect[4],
                     uint8_t* const* rows, int32_t m, uint8_t* blocks, uint8_t* const* workRows);

// Restart bookkeeping, fill bytes and markers before an MCU.
CodecStatus ProcessRestartAndMarkers(CodecContext* context, int32_t atRowStart);
// Before an MCU of a sequential scan: the data of the scan has ended (the
// reader is past its valid bits and nothing can give it more).
bool SequentialDataEnded(const CodecContext* context);
// The rule of a failure inside a sequential scan at MCU `mcu` of the chunk
// (a block decoder's when fromBlock, else the marker step's): -806 with
// ResumeMCU set where decoding can go on, else the status unchanged.
CodecStatus RestartFailure(CodecContext* context, CodecStatus status, int32_t mcu, bool fromBlock);
// A fresh input window and bit buffer for a scan; predictors and restart
// state reset.
CodecStatus StartScanDecoding(CodecContext* context);
void ResetDCPredictors(CodecContext* context);

// Bits of one output pixel: code 11 gives 12, codes 1 to 4 give 8 x code;
// otherwise the bits of the pixel format's components (-40 above index 11,
// -41 for none).
CodecStatus BitsPerPixelForLayout(int32_t pixelFormat, const int32_t* componentBits, int32_t* bits,
                                  int32_t pixelCode);

// 1 when the current band buffer lies outside DecodeRegion, else 0.
int32_t BandMissesRegion(const CodecContext* context);
// Moves past the bands that lie before DecodeRegion; -35 past the last band,
// -814 without band tables.
CodecStatus SkipBandsToRegion(CodecContext* context);

// Geometry check (-58), quantisation and Huffman tables, MCU geometry.
CodecStatus PrepareDecoderTables(CodecContext* context);

// The fill pattern of MCUs that were skipped (PendingFillMCUs from ResumeMCU).
CodecStatus FillUndecodedMCURows(CodecContext* context, uint8_t* const* rows, const int32_t rect[4],
                                 int32_t* rowDone);
void FillMCURuns(const CodecContext* context, uint8_t* const* rows, int64_t offset, int32_t mcus, int32_t rowCount);
// count runs of length bytes from value, inverting it after each run.
void FillAlternatingRuns(uint8_t* destination, int32_t count, int32_t length, uint8_t value);

// Library operations nothing calls.
// Nulls every entry after the first that equals the first; returns the first.
void* ClearDuplicateEntries(void** entries, int32_t count);
// The table-release step of the context teardown.
CodecStatus ReleaseDerivedTables(CodecContext* context);
// ResumeMCU -= RestartMCUCount, raised by whole MCU rows until not negative;
// *rows counts them.
CodecStatus RewindResumeMCU(CodecContext* context, int32_t* rows);
// 32-bit samples to 16 bits in place, keeping the low halves.
void NarrowSamples(void* blocks, int entries);
