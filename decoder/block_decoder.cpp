#include "decoder/block_decoder.h"

#include "decoder/bit_reader.h"
#include "decoder/huffman_lookup.h"

using namespace bit_reader_detail;

namespace {

using namespace huffman_lookup;

template <bool Fast>
CodecStatus DecodeBlock(CodecContext* context, int16_t* block, int32_t* predictor,
                        const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  BitReader r = context->Reader;

  const int32_t dcEntry = LookupDC(dc, r.bitBuffer);
  if (dcEntry & kHuffmanDecodeNoCode) return kCodecBadHuffmanCode;
  const int32_t dcLength = dcEntry >> 8;
  const int32_t category = dcEntry & 0xFF;
  if (category > kMaxCategory) return kCodecBadHuffmanCode;
  int32_t difference = 0;
  CodecStatus status = kCodecOk;
  if (category > 0) {
    status = TakeValue<Fast>(context, r, dcLength, category, &difference);
  } else {
    Consume(r, dcLength);
  }
  if (status != kCodecOk) return status;
  *predictor = static_cast<int32_t>(static_cast<uint32_t>(*predictor) +
                                    static_cast<uint32_t>(difference));
  block[0] = static_cast<int16_t>(static_cast<uint16_t>(*predictor));
  status = Refill<Fast>(context, r);
  if (status != kCodecOk) return status;

  for (int32_t k = 1; k < 64;) {
    const int32_t entry = LookupAC(ac, r.bitBuffer);
    const int32_t length = entry >> 8;
    const int32_t rs = entry & 0xFF;
    const int32_t run = rs >> 4;
    const int32_t s = rs & 15;
    if ((entry & kHuffmanDecodeNoCode) || (s != 0 && k + run > 63)) {
      context->Reader = r;
      return kCodecBadHuffmanCode;
    }
    if (s == 0) {
      Consume(r, length);
      status = Refill<Fast>(context, r);
      if (status != kCodecOk) return status;
      if (rs == 0) break;  // end of block
      k += 16;             // a zero run of 16 (any other run without a value counts so too)
      continue;
    }
    k += run;
    int32_t value = 0;
    status = TakeValue<Fast>(context, r, length, s, &value);
    if (status != kCodecOk) return status;
    block[k++] = static_cast<int16_t>(value);
    status = Refill<Fast>(context, r);
    if (status != kCodecOk) return status;
  }
  context->Reader = r;
  return kCodecOk;
}

}  // namespace

CodecStatus DecodeBlockChecked(CodecContext* context, int16_t* block, int32_t* predictor,
                               const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  return DecodeBlock<false>(context, block, predictor, dc, ac);
}

CodecStatus DecodeBlockFast(CodecContext* context, int16_t* block, int32_t* predictor,
                            const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  return DecodeBlock<true>(context, block, predictor, dc, ac);
}

CodecStatus DecodeBlock12(CodecContext* context, int16_t* block, int32_t* predictor,
                          const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  // The refill between code and value bits that 12-bit codes need is the
  // rule of both decoders here, so the guarded decoder serves.
  return DecodeBlock<false>(context, block, predictor, dc, ac);
}
