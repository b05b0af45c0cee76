// The decode tables of the current scan, derived from the components' table
// references into the context's TableSlots (decode direction).
#pragma once

#include <cstdint>

#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"

// The DC tables unless the image is progressive and its scan codes no DC
// (Ss above 0, not lossless); the AC tables unless lossless, and for a
// progressive image only when the scan codes AC (Se above 0). Every
// component of the layout (ScanComponents) is derived.
//
// A sequential DCT image also gets a value table per decode table
// (DecoderValueTables, by class and slot); any other frees them.
CodecStatus DeriveDecoderHuffmanTables(CodecContext* context);

// The decode direction's working table of class tableClass for component i
// (inline: the block loops ask for it once per block row of an MCU).
inline const void* DerivedOf(const CodecContext* context, int32_t tableClass, int32_t i) {
  const TableSlotSet& set = context->TableSlots[tableClass];
  return set.Derived[2 * set.ComponentSlot[i] + 1];
}

// A value table resolves, by the next kValueLookupBits bits, a code together
// with its value bits when both lie within them: one step instead of a code
// lookup, a shift and the sign extension. An entry is
//   bits 0..4   the bits of code and value together (0: not resolved here),
//   bit 5       end of block (AC),
//   bits 8..11  the zero run in front of the coefficient (AC),
//   bits 16..31 the value, signed (the DC difference, or the coefficient).
// An AC code without value bits other than the end of block is a run of 16
// zeros; it is entered as run 15 with the value 0, so it needs 16 positions
// left in the block like any other entry of run 15.
using HuffmanValueTable = int32_t;
constexpr int32_t kValueLookupBits = 10;
constexpr int32_t kValueTableEntries = 1 << kValueLookupBits;
constexpr int32_t kValueLengthMask = 0x1F;
constexpr int32_t kValueEndOfBlock = 0x20;

inline int32_t ValueEntryLength(int32_t entry) { return entry & kValueLengthMask; }
inline int32_t ValueEntryRun(int32_t entry) { return (entry >> 8) & 15; }
inline int32_t ValueEntryValue(int32_t entry) { return entry >> 16; }

// Fills the kValueTableEntries entries of `values` from a DC (isDC) or AC
// decode table.
void BuildHuffmanValueTable(const HuffmanDecodeTable* table, bool isDC, HuffmanValueTable* values);

// The value table of class tableClass (kTableClassDC or kTableClassAC) for
// component i; null when the image has none.
inline const HuffmanValueTable* DerivedValueTableOf(const CodecContext* context, int32_t tableClass, int32_t i) {
  return context->DecoderValueTables[tableClass - kTableClassDC][context->TableSlots[tableClass].ComponentSlot[i]];
}
