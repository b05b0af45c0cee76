// The code lookup and value extension the Huffman decoders share: the
// two-level decode tables of codec/kernels/huffman_tables.h, and T.81
// F.2.2.1 EXTEND.
#pragma once
#include <cstdint>

#include "codec/kernels/huffman_tables.h"

namespace huffman_lookup {

constexpr int32_t kLinkMask = kHuffmanDecodeLink - 1;

// EXTEND by table: S value bits v below 2^(S-1) stand for v - 2^S + 1 (S 1..15).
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
    entry = table[firstLevel + blockSize * (entry & kLinkMask) + static_cast<int32_t>(rest)];
  }
  return entry;
}

}  // namespace huffman_lookup
