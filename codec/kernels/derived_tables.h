// The working tables of each component, derived from its source tables and
// kept in the context's TableSlots: components whose sources are equal share
// one slot, and a slot whose source is unchanged keeps its derived tables
// across calls.
#pragma once

#include "codec/codec_context.h"

// Derives one table of a class: (context, direction 1 encode / 2 decode,
// source table, place for the new heap block) -> status.
typedef CodecStatus (*DerivedTableHandler)(CodecContext* context, int direction,
                                           const void* source, void** result);

// Indexed by table class: DeriveQuantTable, DeriveDCHuffmanTable, DeriveACHuffmanTable.
extern const DerivedTableHandler DerivedTableHandlers[kTableClassCount];

// Brings the slots of `tableClass` in line with the components' sources
// (QuantTableRef, DCTableRef or ACTableRef of the layout's components) and
// derives the `direction` table of every slot that lacks it; sets each
// component's ComponentSlot. Slots whose source no component uses any more are
// freed. -32 for an unknown class, -1 when out of memory, or the handler's
// status (the slot it was building is freed, the others are kept).
CodecStatus DeriveComponentTables(CodecContext* context, int direction, int tableClass);
