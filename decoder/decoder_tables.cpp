#include "decoder/decoder_tables.h"

#include "codec/codec_heap.h"
#include "codec/kernels/derived_tables.h"
#include "decoder/huffman_lookup.h"

namespace {

// Rebuilds the value tables of one class for the slots its set holds now;
// those of slots no longer held are freed.
CodecStatus DeriveValueTables(CodecContext* context, int32_t tableClass) {
  const TableSlotSet& set = context->TableSlots[tableClass];
  int32_t** tables = context->DecoderValueTables[tableClass - kTableClassDC];
  for (int32_t s = 0; s < kMaxComponents; ++s) {
    const auto* decode = static_cast<const HuffmanDecodeTable*>(set.Derived[2 * s + 1]);
    if (decode == nullptr) {
      CodecFree(tables[s]);
      tables[s] = nullptr;
      continue;
    }
    if (tables[s] == nullptr) {
      tables[s] = static_cast<int32_t*>(CodecAlloc(sizeof(HuffmanValueTable) * kValueTableEntries));
      if (tables[s] == nullptr) return kCodecOutOfMemory;
    }
    BuildHuffmanValueTable(decode, tableClass == kTableClassDC, tables[s]);
  }
  return kCodecOk;
}

void FreeValueTables(CodecContext* context) {
  for (auto& perClass : context->DecoderValueTables) {
    for (int32_t*& table : perClass) {
      CodecFree(table);
      table = nullptr;
    }
  }
}

}  // namespace

void BuildHuffmanValueTable(const HuffmanDecodeTable* table, bool isDC, HuffmanValueTable* values) {
  for (int32_t i = 0; i < kValueTableEntries; ++i) {
    const uint32_t bits = static_cast<uint32_t>(i) << (32 - kValueLookupBits);
    const int32_t entry = isDC ? huffman_lookup::LookupDC(table, bits) : huffman_lookup::LookupAC(table, bits);
    values[i] = 0;
    if (entry & kHuffmanDecodeNoCode) continue;
    const int32_t length = entry >> 8;
    const int32_t symbol = entry & 0xFF;
    const int32_t s = isDC ? symbol : symbol & 15;
    // DC categories above 15 are refused by the full decoder.
    if (s > huffman_lookup::kMaxCategory || length + s > kValueLookupBits) continue;
    const uint32_t valueBits = s == 0 ? 0 : (bits << length) >> (32 - s);
    const int32_t value = s == 0 ? 0 : huffman_lookup::Extend(valueBits, s);
    int32_t run = isDC ? 0 : symbol >> 4;
    int32_t flags = 0;
    if (!isDC && s == 0) {
      if (symbol == 0) {
        flags = kValueEndOfBlock;
      } else {
        run = 15;  // every other run without a value counts as 16 zeros
      }
    }
    values[i] = static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | (run << 8) | flags | (length + s);
  }
}

CodecStatus DeriveDecoderHuffmanTables(CodecContext* context) {
  const bool lossless = (context->CodecFlags & kFlagLossless) != 0;
  const bool progressive = (context->CodecFlags & kFlagProgressive) != 0;
  if (!(progressive && context->ScanSs != 0 && !lossless)) {
    const CodecStatus status = DeriveComponentTables(context, kDirectionDecode, kTableClassDC);
    if (status != kCodecOk) return status;
  }
  if (!lossless && (!progressive || context->ScanSe > 0)) {
    const CodecStatus status = DeriveComponentTables(context, kDirectionDecode, kTableClassAC);
    if (status != kCodecOk) return status;
  }
  if (lossless || progressive) {
    FreeValueTables(context);
    return kCodecOk;
  }
  const CodecStatus status = DeriveValueTables(context, kTableClassDC);
  if (status != kCodecOk) return status;
  return DeriveValueTables(context, kTableClassAC);
}
