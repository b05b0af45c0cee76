// Progressive DCT coding (T.81 Annex G, Huffman coding): the first pass that
// fills the coefficient store as the rows arrive, the walk of one scan over
// the store's MCUs, and the four entropy coders of a scan's blocks - first
// scans and successive-approximation refinements of the DC coefficient and
// of a band Ss..Se of AC coefficients - with end-of-band runs that span
// blocks and buffered correction bits.
//
// Every coder either writes through the bit writer or, when the scan's
// GatherStatistics is set, only counts its symbols in the statistics arrays
// of the block's component (chrominance for components 1 and 2) and writes
// nothing. Counting and writing walk the same blocks in the same order, end
// the same runs and restart at the same blocks, so the counts name every
// symbol the writing emits.
//
// Blocks are 64 int16 coefficients in zigzag order, as the store holds them.
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"

// The longest end-of-band run (15 bits of run length, T.81 G.1.2.2), and the
// correction bits after which the refinement coder ends its run: what is left
// of the buffer then holds the next block's bits.
constexpr int32_t kMaxEOBRun = 32767;
constexpr int32_t kCorrectionBitsFlush = 1936;

// One coder call of the scan CurrentScan during the first pass (the rows of
// one MCU row of a chunk, as CompressRows hands them over). The call's MCUs
// in the store start at the step's left edge for the first call of a step
// and follow the previous call otherwise. For the first scan with
// GatherStatistics set, BufferCoefficients fills them from the rows. The scan
// is then counted (or coded) over them when the walk visits its blocks in the
// scan's order: one band column, and for a one-component scan calls as wide
// as the image; otherwise the end of the image counts it. MCUs beyond the
// store's row (a padded last band column) are not kept. 0, or the status of
// the store (-814, -13, -1), a coder or the output.
CodecStatus EncodeScansProgressive(CodecContext* context, int32_t width, int32_t rowCount, const uint8_t* const* rows);

// Whether the first pass counts (or codes) the scan as it fills the store:
// only when it visits the scan's blocks in the scan's order.
bool FirstPassFollowsScan(const CodecContext* context, const ScanSpec& scan);

// Converts and transforms mcuCount MCUs of a coder call into `destination`
// (MCUCoefficients int16 per MCU); MCUs past the width are built from
// padding. No entropy coding.
CodecStatus BufferCoefficients(CodecContext* context, int32_t width, int32_t rowCount, const uint8_t* const* rows,
                               int16_t* destination, int32_t mcuCount);

// Codes (or counts) one scan over mcuCount MCUs of MCU row mcuRow, from MCU
// column firstMCU; `coefficients` holds those MCUs. An interleaved scan codes
// every block of each MCU, its components in scan order; a one-component scan
// codes the component's blocks inside the image in raster order and needs the
// whole row (-45 otherwise). With a restart interval every scan restarts after
// each interval of MCUs (single blocks in a one-component scan): the run and
// the correction bits are flushed, RSTn written (when not counting) and the
// DC predictors reset.
CodecStatus CodeScanMCUs(CodecContext* context, const ScanSpec* scan, const int16_t* coefficients, int32_t mcuRow,
                         int32_t firstMCU, int32_t mcuCount);
// The blocks of the frame components before `component` in an MCU: the
// component's blocks start 64 times as many coefficients into the MCU.
int32_t BlocksBeforeComponent(const CodecContext* context, int32_t component);
// The component's size in blocks (T.81 A.1.1): ceil(ceil(Width x H / Hmax) /
// 8) columns, rows alike; the blocks a one-component scan codes.
void ComponentBlockSize(const CodecContext* context, int32_t component, int32_t* columns, int32_t* rows);
// The state a scan starts from: no run, no correction bits, DC predictors 0,
// the restart countdown full and RST0 next.
void BeginProgressiveScan(CodecContext* context);

// The block coders. `chrominance` is 1 for components 1 and 2; it selects
// the statistics arrays. A table is read only when writing (null is then -13);
// a symbol it has no code for is -50 (DC) or -51 (AC).
// DC first scan: the difference of coefficient 0 >> Al from the predictor.
CodecStatus EncodeDCFirst(CodecContext* context, const int16_t* block, int32_t* predictor,
                          const HuffmanEncodeTable* dc, const ScanSpec* scan, int32_t chrominance);
// DC refinement: bit Al of coefficient 0.
CodecStatus EncodeDCRefine(CodecContext* context, const int16_t* block, const ScanSpec* scan);
// AC first scan of positions max(Ss, 1)..Se at point transform Al.
CodecStatus EncodeACFirst(CodecContext* context, const int16_t* block, const HuffmanEncodeTable* ac,
                          const ScanSpec* scan, int32_t chrominance);
// AC refinement at bit Al (-814 without the correction buffer).
CodecStatus EncodeACRefine(CodecContext* context, const int16_t* block, const HuffmanEncodeTable* ac,
                           const ScanSpec* scan, int32_t chrominance);

// The pending end-of-band run as symbol EOBn with n low bits of the run;
// the run is then 0. Nothing when no run is pending.
CodecStatus EmitEOBRun(CodecContext* context, const HuffmanEncodeTable* ac, const ScanSpec* scan,
                       int32_t chrominance);
// floor(log2 run), at most 14; 0 for runs below 2.
int32_t EOBRunCategory(int32_t run);
// The pending run, with the AC table of the scan's first component.
CodecStatus FlushEOBRun(CodecContext* context, const ScanSpec* scan);
// The pending run, then every buffered correction bit (written when not
// counting); the buffer is empty afterwards.
CodecStatus FlushEOBRunAndCorrections(CodecContext* context, const ScanSpec* scan);
