#include "codec/kernels/huffman_tables.h"

#include <cstring>

#include "codec/codec_heap.h"

namespace {

constexpr int kMaxCodeLength = 16;
constexpr int kMaxCodes = 256;
constexpr CodecStatus kBadDCTable = -50;
constexpr CodecStatus kBadACTable = -51;

// Code lengths and canonical codes of a DHT-form table (ITU T.81 Figures C.1
// and C.2). Codes of one length are consecutive; each longer length continues
// from the next free code shifted left. Refuses layouts where a length's codes
// run past 2^length: such counts cannot form a prefix code.
struct CanonicalCodes {
  int Count;
  uint8_t Length[kMaxCodes];
  uint16_t Code[kMaxCodes];
};

CodecStatus MakeCanonicalCodes(const uint8_t* spec, CanonicalCodes* out) {
  int count = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    const int n = spec[length - 1];
    if (count + n > kMaxCodes) return kBadACTable;
    for (int k = 0; k < n; ++k) out->Length[count++] = static_cast<uint8_t>(length);
  }
  out->Count = count;
  uint32_t code = 0;
  int length = count > 0 ? out->Length[0] : 0;
  for (int k = 0; k < count;) {
    while (k < count && out->Length[k] == length) out->Code[k++] = static_cast<uint16_t>(code++);
    // `code` is one past the last code of this length; it may reach 2^length.
    if (code > (1u << length)) return kBadACTable;
    code <<= 1;
    ++length;
  }
  return 0;
}

}  // namespace

CodecStatus BuildHuffmanEncodeTable(const uint8_t* spec, HuffmanEncodeTable* table) {
  if (spec == nullptr || table == nullptr) return -13;
  std::memset(table, 0, sizeof(*table));
  CanonicalCodes codes;
  const CodecStatus status = MakeCanonicalCodes(spec, &codes);
  if (status != 0) return status;
  const uint8_t* symbols = spec + kMaxCodeLength;
  for (int k = 0; k < codes.Count; ++k) {
    table->Codes[symbols[k]].Code = codes.Code[k];
    table->Codes[symbols[k]].Length = codes.Length[k];
  }
  return 0;
}

CodecStatus BuildHuffmanDecodeTable(const uint8_t* spec, int lookaheadBits,
                                    HuffmanDecodeTable** result, int32_t* entryCount) {
  if (result != nullptr) *result = nullptr;
  if (entryCount != nullptr) *entryCount = 0;
  if (spec == nullptr || result == nullptr) return -13;
  if (lookaheadBits < 1 || lookaheadBits > kMaxCodeLength) return -13;
  const int n = lookaheadBits;
  CanonicalCodes codes;
  const CodecStatus status = MakeCanonicalCodes(spec, &codes);
  if (status != 0) return status;

  // Second-level blocks, one per distinct n-bit prefix of the long codes.
  // Canonical codes ascend, so equal prefixes are adjacent.
  int prefixCount = 0;
  int32_t lastPrefix = -1;
  for (int k = 0; k < codes.Count; ++k) {
    if (codes.Length[k] <= n) continue;
    const int32_t prefix = codes.Code[k] >> (codes.Length[k] - n);
    if (prefix != lastPrefix) {
      ++prefixCount;
      lastPrefix = prefix;
    }
  }
  const int32_t firstLevel = 1 << n;
  const int32_t blockSize = 1 << (kMaxCodeLength - n);
  const int32_t total = firstLevel + prefixCount * blockSize;
  int32_t* entries = static_cast<int32_t*>(CodecAlloc(static_cast<size_t>(total) * sizeof(int32_t)));
  if (entries == nullptr) return -1;
  for (int32_t i = 0; i < total; ++i) entries[i] = kHuffmanDecodeNoCode;

  // Every range is checked against the block: a table that is not a prefix
  // code must be refused, never written outside its entries.
  const uint8_t* symbols = spec + kMaxCodeLength;
  int block = -1;
  lastPrefix = -1;
  for (int k = 0; k < codes.Count; ++k) {
    const int length = codes.Length[k];
    const int32_t code = codes.Code[k];
    const int32_t value = (length << 8) | symbols[k];
    int32_t start;
    int32_t span;
    int32_t limit;
    if (length <= n) {
      start = code << (n - length);
      span = 1 << (n - length);
      limit = firstLevel;
    } else {
      const int32_t prefix = code >> (length - n);
      if (prefix != lastPrefix) {
        ++block;
        lastPrefix = prefix;
      }
      const int32_t link = kHuffmanDecodeLink | block;
      if (prefix >= firstLevel ||
          (entries[prefix] != kHuffmanDecodeNoCode && entries[prefix] != link)) {
        CodecFree(entries);
        return kBadACTable;
      }
      entries[prefix] = link;
      const int32_t rest = code & ((1 << (length - n)) - 1);
      start = firstLevel + block * blockSize + (rest << (kMaxCodeLength - length));
      span = 1 << (kMaxCodeLength - length);
      limit = firstLevel + (block + 1) * blockSize;
    }
    if (start + span > limit) {
      CodecFree(entries);
      return kBadACTable;
    }
    for (int32_t i = start; i < start + span; ++i) {
      if (entries[i] != kHuffmanDecodeNoCode) {  // overlaps another code
        CodecFree(entries);
        return kBadACTable;
      }
      entries[i] = value;
    }
  }
  *result = entries;
  if (entryCount != nullptr) *entryCount = total;
  return 0;
}

namespace {

int SymbolCount(const uint8_t* spec) {
  int count = 0;
  for (int i = 0; i < kMaxCodeLength; ++i) count += spec[i];
  return count;
}

CodecStatus DeriveHuffmanTable(int direction, const uint8_t* spec, int lookaheadBits,
                               void** result) {
  if (direction == 1) {
    HuffmanEncodeTable* table =
        static_cast<HuffmanEncodeTable*>(CodecAlloc(sizeof(HuffmanEncodeTable)));
    if (table == nullptr) return -1;
    const CodecStatus status = BuildHuffmanEncodeTable(spec, table);
    if (status != 0) {
      CodecFree(table);
      return status;
    }
    *result = table;
    return 0;
  }
  if (direction == 2) {
    HuffmanDecodeTable* table = nullptr;
    const CodecStatus status = BuildHuffmanDecodeTable(spec, lookaheadBits, &table, nullptr);
    if (status != 0) return status;
    *result = table;
    return 0;
  }
  return -13;
}

}  // namespace

CodecStatus DeriveDCHuffmanTable(CodecContext* /*context*/, int direction, const void* source,
                                 void** result) {
  if (source == nullptr || result == nullptr) return -13;
  *result = nullptr;
  const uint8_t* spec = static_cast<const uint8_t*>(source);
  // A DC table holds at most the 17 categories; reading more symbols would
  // pass the end of its 33-byte slot.
  const int count = SymbolCount(spec);
  if (count > kDCHuffmanSymbols) return kBadDCTable;
  if (direction == 1) {
    for (int k = 0; k < count; ++k) {
      if (spec[kMaxCodeLength + k] >= kDCHuffmanSymbols) return kBadDCTable;
    }
  }
  const CodecStatus status = DeriveHuffmanTable(direction, spec, kDCLookaheadBits, result);
  return status == kBadACTable ? kBadDCTable : status;
}

CodecStatus DeriveACHuffmanTable(CodecContext* /*context*/, int direction, const void* source,
                                 void** result) {
  if (source == nullptr || result == nullptr) return -13;
  *result = nullptr;
  return DeriveHuffmanTable(direction, static_cast<const uint8_t*>(source), kACLookaheadBits,
                            result);
}
