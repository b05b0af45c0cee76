// Huffman coding tables derived from a DHT-form table (16 code-length counts,
// then the symbols): the per-symbol encode table of the entropy coders and the
// two-level lookup table of the entropy decoders.
#pragma once

#include <cstdint>

#include "codec/codec_context.h"

// One symbol's code, ready to emit: the low `Length` bits of `Code`, most
// significant first. The field order is that of a code-list pair (value, then
// length), so a coder can copy an entry straight into its list.
struct HuffmanCode {
  int32_t Code;
  int32_t Length;  // 0: the symbol has no code in this table
};

// Entries a DC table codes (magnitude categories 0..16) and an AC table codes.
constexpr int kDCHuffmanSymbols = 17;
constexpr int kACHuffmanSymbols = 256;

// Indexed by symbol. A DC table fills only categories 0..16; the room for
// every byte value keeps a lookup by any symbol inside the block.
struct HuffmanEncodeTable {
  HuffmanCode Codes[kACHuffmanSymbols];
};

// A decode table is an array of int32 entries: 2^n first-level entries indexed
// by the next n bits of the stream, then one block of 2^(16-n) entries for each
// distinct n-bit prefix of the longer codes. An entry is (length << 8) | symbol,
// kHuffmanDecodeLink | block number, or kHuffmanDecodeNoCode.
using HuffmanDecodeTable = int32_t;

constexpr int32_t kHuffmanDecodeLink = 0x8000;
constexpr int32_t kHuffmanDecodeNoCode = 0x10000;
constexpr int kDCLookaheadBits = 11;
constexpr int kACLookaheadBits = 10;

// Fills `table` with the canonical codes (ITU T.81 C.1, C.2) of `spec`; symbols
// without a code keep length 0. Fails with -51 when the counts name more than
// 256 codes or a code does not fit its length (no prefix code has them).
CodecStatus BuildHuffmanEncodeTable(const uint8_t* spec, HuffmanEncodeTable* table);

// Builds the decode table of `spec` with `lookaheadBits` (1..16) of first-level
// lookup into a new heap block owned by the caller (CodecFree).
// `entryCount` (may be null) receives the number of entries. -51 when the
// counts name more than 256 codes or cannot form a prefix code, -13 for a bad
// lookahead or null argument, -1 when out of memory.
CodecStatus BuildHuffmanDecodeTable(const uint8_t* spec, int lookaheadBits,
                                    HuffmanDecodeTable** result, int32_t* entryCount);

// The class handlers of the slot machinery: direction 1 allocates and fills a
// HuffmanEncodeTable, direction 2 builds a HuffmanDecodeTable (11 lookahead bits
// for DC, 10 for AC). A DC table reports its faults as -50, as the decoder's
// table reader does, and for encoding refuses symbols above category 16.
CodecStatus DeriveDCHuffmanTable(CodecContext* context, int direction, const void* source,
                                 void** result);
CodecStatus DeriveACHuffmanTable(CodecContext* context, int direction, const void* source,
                                 void** result);
