#include "decoder/block_decoder.h"

#include "decoder/bit_reader.h"
#include "decoder/bit_reader_wide.h"
#include "decoder/huffman_lookup.h"

using namespace bit_reader_detail;

namespace {

using huffman_lookup::Extend;
using huffman_lookup::kMaxCategory;
using huffman_lookup::LookupAC;
using huffman_lookup::LookupDC;

// How a block decoder reads bits. The guarded decoder refills its BitReader
// after every code, as the format's decoders do, and so does the fast one
// on 32-bit processors, with the refill that skips the window tests. Where
// registers hold 64 bits the fast one keeps a 64-bit buffer instead,
// refills it only when fewer than 32 bits are valid, and on writing back
// hands over exactly what the guarded refill would have left (on 32-bit
// processors the wider shifts cost more than the refills they save).
template <CodecStatus (*RefillReader)(CodecContext*, BitReader&)>
struct NarrowBits {
  BitReader r;
  uint32_t Top() const { return r.bitBuffer; }
  int32_t Valid() const { return r.validBits; }
  void Take(int32_t n) { Consume(r, n); }
  CodecStatus Refill(CodecContext* context) { return RefillReader(context, r); }
  CodecStatus BeforeCode(CodecContext*) { return kCodecOk; }
  CodecStatus AfterCode(CodecContext* context) { return Refill(context); }
  CodecStatus WriteBack(CodecContext* context) {
    context->Reader = r;
    return kCodecOk;
  }
};
using GuardedBits = NarrowBits<RefillGuarded>;

struct WideBits {
  WideReader w;
  uint32_t Top() const { return static_cast<uint32_t>(w.bits >> 32); }
  int32_t Valid() const { return w.r.validBits; }
  void Take(int32_t n) { ConsumeWide(w, n); }
  CodecStatus Refill(CodecContext* context) { return RefillWide(context, w); }
  CodecStatus BeforeCode(CodecContext* context) { return w.r.validBits >= 32 ? kCodecOk : Refill(context); }
  CodecStatus AfterCode(CodecContext*) { return kCodecOk; }
  // The guarded refill leaves 25 to 32 valid bits; with as many or more
  // held, that state is reached by handing bytes back alone.
  CodecStatus WriteBack(CodecContext* context) {
    if (w.r.validBits < 25) {
      const CodecStatus status = Refill(context);
      if (status != kCodecOk) return status;
    }
    context->Reader = Narrow(w);
    return kCodecOk;
  }
};

// The S value bits after a code of `length` bits, as huffman_lookup's
// TakeValue takes them from a BitReader: the code is consumed first, and the
// buffer refilled, when the two are not all valid.
template <class Bits>
inline CodecStatus TakeValue(CodecContext* context, Bits& bits, int32_t length, int32_t s, int32_t* value) {
  if (length + s > bits.Valid()) {
    bits.Take(length);
    const CodecStatus status = bits.Refill(context);
    if (status != kCodecOk) return status;
    length = 0;
  }
  *value = Extend((bits.Top() << length) >> (32 - s), s);
  bits.Take(length + s);
  return kCodecOk;
}

// With value tables (Values), a code whose value bits lie within the
// table's bits is taken in one step; any other
// code, and a run that would pass position 63, goes the long way, which
// gives the same coefficients and reader for those codes.
template <bool Values, class Bits>
CodecStatus DecodeBlock(CodecContext* context, int16_t* block, int32_t* predictor,
                        const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac,
                        const HuffmanValueTable* dcValues, const HuffmanValueTable* acValues, Bits bits) {
  CodecStatus status = bits.BeforeCode(context);
  if (status != kCodecOk) return status;
  int32_t difference = 0;
  int32_t dcShort = 0;
  if constexpr (Values) {
    dcShort = dcValues[bits.Top() >> (32 - kValueLookupBits)];
    if (ValueEntryLength(dcShort) > bits.Valid()) dcShort = 0;
  }
  if (dcShort != 0) {
    bits.Take(ValueEntryLength(dcShort));
    difference = ValueEntryValue(dcShort);
  } else {
    const int32_t dcEntry = LookupDC(dc, bits.Top());
    if (dcEntry & kHuffmanDecodeNoCode) return kCodecBadHuffmanCode;
    const int32_t dcLength = dcEntry >> 8;
    const int32_t category = dcEntry & 0xFF;
    if (category > kMaxCategory) return kCodecBadHuffmanCode;
    if (category > 0) {
      status = TakeValue(context, bits, dcLength, category, &difference);
    } else {
      bits.Take(dcLength);
    }
    if (status != kCodecOk) return status;
  }
  *predictor = static_cast<int32_t>(static_cast<uint32_t>(*predictor) +
                                    static_cast<uint32_t>(difference));
  block[0] = static_cast<int16_t>(static_cast<uint16_t>(*predictor));
  status = bits.AfterCode(context);
  if (status != kCodecOk) return status;

  for (int32_t k = 1; k < 64;) {
    status = bits.BeforeCode(context);
    if (status != kCodecOk) return status;
    if constexpr (Values) {
      const int32_t entry = acValues[bits.Top() >> (32 - kValueLookupBits)];
      const int32_t length = ValueEntryLength(entry);
      const int32_t run = ValueEntryRun(entry);
      // No test of the valid bits: before an AC code at least 25 are valid
      // unless the data has stopped, and then both ways read the same zeros.
      if (length != 0 && k + run <= 63) {
        bits.Take(length);
        if (entry & kValueEndOfBlock) {
          status = bits.AfterCode(context);
          if (status != kCodecOk) return status;
          break;
        }
        k += run;
        block[k++] = static_cast<int16_t>(ValueEntryValue(entry));
        status = bits.AfterCode(context);
        if (status != kCodecOk) return status;
        continue;
      }
    }
    const int32_t entry = LookupAC(ac, bits.Top());
    const int32_t length = entry >> 8;
    const int32_t rs = entry & 0xFF;
    const int32_t run = rs >> 4;
    const int32_t s = rs & 15;
    if ((entry & kHuffmanDecodeNoCode) || (s != 0 && k + run > 63)) {
      status = bits.WriteBack(context);
      return status != kCodecOk ? status : kCodecBadHuffmanCode;
    }
    if (s == 0) {
      bits.Take(length);
      status = bits.AfterCode(context);
      if (status != kCodecOk) return status;
      if (rs == 0) break;  // end of block
      k += 16;             // a zero run of 16 (any other run without a value counts so too)
      continue;
    }
    k += run;
    int32_t value = 0;
    status = TakeValue(context, bits, length, s, &value);
    if (status != kCodecOk) return status;
    block[k++] = static_cast<int16_t>(value);
    status = bits.AfterCode(context);
    if (status != kCodecOk) return status;
  }
  return bits.WriteBack(context);
}

}  // namespace

CodecStatus DecodeBlockChecked(CodecContext* context, int16_t* block, int32_t* predictor,
                               const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  return DecodeBlock<false>(context, block, predictor, dc, ac, nullptr, nullptr, GuardedBits{context->Reader});
}

CodecStatus DecodeBlockFast(CodecContext* context, int16_t* block, int32_t* predictor,
                            const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac,
                            const HuffmanValueTable* dcValues, const HuffmanValueTable* acValues) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return DecodeBlock<true>(context, block, predictor, dc, ac, dcValues, acValues, WideBits{Widen(context->Reader)});
#else
  return DecodeBlock<true>(context, block, predictor, dc, ac, dcValues, acValues,
                           NarrowBits<RefillFast>{context->Reader});
#endif
}

CodecStatus DecodeBlock12(CodecContext* context, int16_t* block, int32_t* predictor,
                          const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  // The refill between code and value bits that 12-bit codes need is the
  // rule of both decoders here, so the guarded decoder serves.
  return DecodeBlock<false>(context, block, predictor, dc, ac, nullptr, nullptr, GuardedBits{context->Reader});
}
