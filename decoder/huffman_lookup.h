// The code lookup and value bits shared by the Huffman block decoders of
// sequential and progressive scans: the two-level decode tables of
// codec/kernels/huffman_tables.h (11 lookahead bits for DC, 10 for AC), the
// value bits after a code with a refill between the two whenever they do not
// lie within the valid bits, and T.81's EXTEND.
#pragma once
#include <cstdint>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"
#include "decoder/bit_reader.h"

namespace huffman_lookup {

constexpr int32_t kDCFirstLevel = 1 << kDCLookaheadBits;
constexpr int32_t kACFirstLevel = 1 << kACLookaheadBits;
constexpr int32_t kDCSecondLevel = 1 << (16 - kDCLookaheadBits);
constexpr int32_t kACSecondLevel = 1 << (16 - kACLookaheadBits);
constexpr int32_t kBlockLinkMask = kHuffmanDecodeLink - 1;
constexpr int32_t kMaxCategory = 15;  // the value tables end here

// T.81 F.2.2.1 EXTEND by table: S value bits v below 2^(S-1) stand for
// v - 2^S + 1.
constexpr int32_t kValueHalf[17] = {0,   1,    2,    4,    8,    16,   32,    64,   128,
                                    256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
constexpr int32_t kValueNegativeOffset[16] = {-1,   -2,   -4,    -8,    -16,   -32,
                                              -64,  -128, -256,  -512,  -1024, -2048,
                                              -4096, -8192, -16384, -32768};

// The sign of a coefficient is its top value bit, which no branch predicts:
// the offset is selected by a mask. (v OR -2^S equals v - 2^S for v below 2^S.)
inline int32_t Extend(uint32_t v, int32_t s) {
  const int32_t value = static_cast<int32_t>(v);
  const int32_t negative = -static_cast<int32_t>((value & kValueHalf[s]) == 0);
  return value + (negative & (kValueNegativeOffset[s] + 1));
}

// The entry of the next code: the first level by the top bits, a link
// replaced by its second-level entry.
inline int32_t Lookup(const int32_t* table, uint32_t bits, int32_t lookahead, int32_t firstLevel,
                      int32_t blockSize) {
  int32_t entry = table[bits >> (32 - lookahead)];
  if (entry & kHuffmanDecodeLink) {
    const uint32_t rest = (bits << lookahead) >> (32 - (16 - lookahead));
    entry = table[firstLevel + blockSize * (entry & kBlockLinkMask) + static_cast<int32_t>(rest)];
  }
  return entry;
}
inline int32_t LookupDC(const HuffmanDecodeTable* table, uint32_t bits) {
  return Lookup(table, bits, kDCLookaheadBits, kDCFirstLevel, kDCSecondLevel);
}
inline int32_t LookupAC(const HuffmanDecodeTable* table, uint32_t bits) {
  return Lookup(table, bits, kACLookaheadBits, kACFirstLevel, kACSecondLevel);
}

template <bool Fast>
inline CodecStatus Refill(CodecContext* context, BitReader& r) {
  return Fast ? bit_reader_detail::RefillFast(context, r) : bit_reader_detail::RefillGuarded(context, r);
}

// The n (1 to 16) raw bits after a code of `length` bits, both consumed; the
// code is consumed first, and the buffer refilled, when the two are not all
// valid.
template <bool Fast>
inline CodecStatus TakeBits(CodecContext* context, BitReader& r, int32_t length, int32_t n, uint32_t* bits) {
  if (length + n > r.validBits) {
    bit_reader_detail::Consume(r, length);
    const CodecStatus status = Refill<Fast>(context, r);
    if (status != kCodecOk) return status;
    length = 0;
  }
  *bits = (r.bitBuffer << length) >> (32 - n);
  bit_reader_detail::Consume(r, length + n);
  return kCodecOk;
}

// The S value bits after a code, extended to the signed value.
template <bool Fast>
inline CodecStatus TakeValue(CodecContext* context, BitReader& r, int32_t length, int32_t s, int32_t* value) {
  uint32_t bits = 0;
  const CodecStatus status = TakeBits<Fast>(context, r, length, s, &bits);
  if (status != kCodecOk) return status;
  *value = Extend(bits, s);
  return kCodecOk;
}

}  // namespace huffman_lookup
