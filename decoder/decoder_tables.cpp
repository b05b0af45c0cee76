#include "decoder/decoder_tables.h"

#include "codec/kernels/derived_tables.h"

CodecStatus DeriveDecoderHuffmanTables(CodecContext* context) {
  const bool lossless = (context->CodecFlags & kFlagLossless) != 0;
  const bool progressive = (context->CodecFlags & kFlagProgressive) != 0;
  if (!(progressive && context->ScanSs != 0 && !lossless)) {
    const CodecStatus status = DeriveComponentTables(context, kDirectionDecode, kTableClassDC);
    if (status != kCodecOk) return status;
  }
  if (!lossless && (!progressive || context->ScanSe > 0)) {
    return DeriveComponentTables(context, kDirectionDecode, kTableClassAC);
  }
  return kCodecOk;
}

const void* DerivedOf(const CodecContext* context, int32_t tableClass, int32_t i) {
  const TableSlotSet& set = context->TableSlots[tableClass];
  return set.Derived[2 * set.ComponentSlot[i] + 1];
}
