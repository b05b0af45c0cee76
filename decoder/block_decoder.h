// The Huffman block decoders of sequential DCT scans (T.81 F.2.2): one
// block's DC difference and AC run/size codes into 64 quantised
// coefficients in zigzag order, with the two-level decode tables of
// codec/kernels/huffman_tables.h (11 lookahead bits for DC, 10 for AC).
//
// The caller supplies the block zeroed; a decoder writes element 0 and the
// non-zero AC coefficients only. The DC predictor gains the difference in
// wrapping 32-bit arithmetic and element 0 is its low 16 bits.
//
// Codes that cannot be decoded end the block with -37: an invalid code, a
// DC category above 15, and a run that would place a coefficient past
// position 63. At the DC code the context's reader is left as it was; at an
// AC code it is written back positioned on that code, and the elements
// already written stay. A marker or the end of the data is no error: the
// rest of the block decodes from zero bits. Whenever the value bits do not
// follow their code within the valid bits, the buffer is refilled between
// the two.
#pragma once
#include <cstdint>
#include <cstring>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"
#include "decoder/bit_reader.h"
#include "decoder/decoder_tables.h"

// Zeroes a coefficient block for the next decode in 8-byte pieces, which
// compilers keep as a few wide stores rather than a string instruction whose
// start-up costs more than the block.
inline void ClearCoefficientBlock(int16_t* block) {
#pragma GCC unroll 16
  for (int k = 0; k < 64; k += 4) {
    const uint64_t zero = 0;
    std::memcpy(block + k, &zero, sizeof zero);
  }
}

// 8-bit precision, refills that test the window end and fetch windows.
CodecStatus DecodeBlockChecked(CodecContext* context, int16_t* block, int32_t* predictor,
                               const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac);
// The same with the fast refill and the value tables of dc and ac (both
// required), for blocks that start with at least kFastDecodeWindowBytes in
// the window: it gives the coefficients and reader state of
// DecodeBlockChecked, and it never reads at or past windowEnd.
CodecStatus DecodeBlockFast(CodecContext* context, int16_t* block, int32_t* predictor,
                            const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac,
                            const HuffmanValueTable* dcValues, const HuffmanValueTable* acValues);
// 12-bit precision (DC categories up to 15, AC magnitudes up to 14).
CodecStatus DecodeBlock12(CodecContext* context, int16_t* block, int32_t* predictor,
                          const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac);

// The Huffman tables of one component of a sequential scan.
struct SequentialBlockTables {
  const HuffmanDecodeTable* dc;
  const HuffmanDecodeTable* ac;
  const HuffmanValueTable* dcValues;  // null: no value tables, the checked decoder
  const HuffmanValueTable* acValues;
};

inline SequentialBlockTables SequentialBlockTablesOf(const CodecContext* context, int32_t component) {
  SequentialBlockTables t;
  t.dc = static_cast<const HuffmanDecodeTable*>(DerivedOf(context, kTableClassDC, component));
  t.ac = static_cast<const HuffmanDecodeTable*>(DerivedOf(context, kTableClassAC, component));
  t.dcValues = DerivedValueTableOf(context, kTableClassDC, component);
  t.acValues = DerivedValueTableOf(context, kTableClassAC, component);
  if (t.dcValues == nullptr || t.acValues == nullptr) t.dcValues = t.acValues = nullptr;
  return t;
}

// One block of a sequential scan by the decoder its precision calls for: at 8
// bits the fast one while the window holds enough bytes ahead, else the
// checked one.
inline CodecStatus DecodeSequentialBlock(CodecContext* context, int16_t* block, int32_t* predictor,
                                         const SequentialBlockTables& t, bool twelveBit) {
  if (twelveBit) return DecodeBlock12(context, block, predictor, t.dc, t.ac);
  const BitReader& r = context->Reader;
  if (t.dcValues != nullptr && r.windowEnd - r.readPointer >= kFastDecodeWindowBytes)
    return DecodeBlockFast(context, block, predictor, t.dc, t.ac, t.dcValues, t.acValues);
  return DecodeBlockChecked(context, block, predictor, t.dc, t.ac);
}
