#include "codec/kernels/derived_tables.h"

#include <cstring>

#include "codec/codec_heap.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/kernels/quant_tables.h"

const DerivedTableHandler DerivedTableHandlers[kTableClassCount] = {
    DeriveQuantTable,
    DeriveDCHuffmanTable,
    DeriveACHuffmanTable,
};

namespace {

// A slot while the set is rebuilt: its source copy and its two derived tables.
struct Slot {
  void* Source;
  int32_t Size;
  void* Derived[2];
};

const void* ComponentSource(const CodecContext* context, int tableClass, int component) {
  switch (tableClass) {
    case kTableClassQuant: return context->QuantTableRef[component];
    case kTableClassDC: return context->DCTableRef[component];
    default: return context->ACTableRef[component];
  }
}

// The handlers read a whole table of the class from the copy.
int32_t ClassSourceBytes(int tableClass) {
  switch (tableClass) {
    case kTableClassQuant: return kQuantSourceBytes;
    case kTableClassDC: return kDCSourceBytes;
    default: return kACSourceBytes;
  }
}

// The components whose tables are coded: those of the layout being coded.
int TableComponentCount(const CodecContext* context) {
  int count = context->ScanComponents;
  if (count < 1 || count > kMaxComponents) count = context->ComponentCount;
  if (count < 0) return 0;
  return count > kMaxComponents ? kMaxComponents : count;
}

bool TablesEqual(const void* a, int32_t sizeA, const void* b, int32_t sizeB) {
  return a == b || (sizeA == sizeB && std::memcmp(a, b, static_cast<size_t>(sizeA)) == 0);
}

void FreeSlot(Slot* slot) {
  if (slot->Derived[1] != slot->Derived[0]) CodecFree(slot->Derived[1]);
  CodecFree(slot->Derived[0]);
  CodecFree(slot->Source);
  *slot = Slot{};
}

// Stores the slots back into the set, in order, and clears the rest.
void StoreSlots(TableSlotSet* set, const Slot* slots, int count) {
  for (int s = 0; s < kMaxComponents; ++s) {
    const Slot slot = s < count ? slots[s] : Slot{};
    set->Sources[s] = slot.Source;
    set->Derived[2 * s] = slot.Derived[0];
    set->Derived[2 * s + 1] = slot.Derived[1];
  }
  set->SourceCount = count;
}

}  // namespace

CodecStatus DeriveComponentTables(CodecContext* context, int direction, int tableClass) {
  if (context == nullptr) return -13;
  if (tableClass < 0 || tableClass >= kTableClassCount) return -32;
  if (direction != kDirectionEncode && direction != kDirectionDecode) return -13;
  TableSlotSet* set = &context->TableSlots[tableClass];
  const int side = direction - 1;
  const int components = TableComponentCount(context);

  // 1. The components' sources and their groups: each joins the group of the
  // first earlier component with an equal table.
  const void* sources[kMaxComponents] = {};
  int32_t sizes[kMaxComponents] = {};
  int group[kMaxComponents] = {};
  for (int i = 0; i < components; ++i) {
    sources[i] = ComponentSource(context, tableClass, i);
    if (sources[i] == nullptr) return -13;
    const CodecStatus status = GetSourceTableSize(tableClass, sources[i], &sizes[i]);
    if (status != 0) return status;
    group[i] = i;
    for (int j = 0; j < i; ++j) {
      if (TablesEqual(sources[i], sizes[i], sources[j], sizes[j])) {
        group[i] = group[j];
        break;
      }
    }
  }

  // 2. The existing slots: those whose source copy no component uses any more
  // (or that repeat an earlier slot) are freed.
  Slot kept[kMaxComponents] = {};
  int keptCount = 0;
  int existing = set->SourceCount;
  if (existing < 0) existing = 0;
  if (existing > kMaxComponents) existing = kMaxComponents;
  for (int s = 0; s < existing; ++s) {
    Slot slot = {set->Sources[s], 0, {set->Derived[2 * s], set->Derived[2 * s + 1]}};
    bool used = false;
    if (slot.Source != nullptr && GetSourceTableSize(tableClass, slot.Source, &slot.Size) == 0) {
      for (int i = 0; i < components && !used; ++i) {
        used = TablesEqual(slot.Source, slot.Size, sources[i], sizes[i]);
      }
      for (int k = 0; k < keptCount && used; ++k) {
        used = !TablesEqual(slot.Source, slot.Size, kept[k].Source, kept[k].Size);
      }
    }
    if (used) {
      kept[keptCount++] = slot;
    } else {
      FreeSlot(&slot);
    }
  }
  StoreSlots(set, kept, keptCount);

  // 3. Slots in the order of the groups' first components: an existing slot
  // with an equal source is taken over, else a new one is made.
  Slot slots[kMaxComponents] = {};
  int count = 0;
  bool taken[kMaxComponents] = {};
  int slotOfComponent[kMaxComponents] = {};
  // On failure the set keeps every slot built so far and every one not yet
  // taken over, so nothing leaks and the teardown frees each block once.
  auto fail = [&](CodecStatus status) {
    Slot all[kMaxComponents] = {};
    int total = 0;
    for (int s = 0; s < count; ++s) all[total++] = slots[s];
    for (int s = 0; s < keptCount; ++s) {
      if (!taken[s]) all[total++] = kept[s];
    }
    StoreSlots(set, all, total);
    return status;
  };
  for (int i = 0; i < components; ++i) {
    if (group[i] != i) continue;
    int match = -1;
    for (int s = 0; s < keptCount && match < 0; ++s) {
      if (!taken[s] && TablesEqual(kept[s].Source, kept[s].Size, sources[i], sizes[i])) match = s;
    }
    Slot slot;
    if (match >= 0) {
      taken[match] = true;
      slot = kept[match];
    } else {
      // The copy holds the table's bytes; the rest of the class's size stays zero.
      int32_t bytes = ClassSourceBytes(tableClass);
      if (set->TableSize > bytes) bytes = set->TableSize;
      if (sizes[i] > bytes) bytes = sizes[i];
      slot = Slot{CodecAllocZeroed(1, static_cast<size_t>(bytes)), sizes[i], {nullptr, nullptr}};
      if (slot.Source == nullptr) return fail(-1);
      std::memcpy(slot.Source, sources[i], static_cast<size_t>(sizes[i]));
    }
    if (slot.Derived[side] == nullptr) {
      const CodecStatus status =
          DerivedTableHandlers[tableClass](context, direction, slot.Source, &slot.Derived[side]);
      if (status != 0) {
        FreeSlot(&slot);
        return fail(status);
      }
    }
    slotOfComponent[i] = count;
    slots[count++] = slot;
  }
  // Slots left over can only repeat another; step 2 dropped those already.
  for (int s = 0; s < keptCount; ++s) {
    if (!taken[s]) FreeSlot(&kept[s]);
  }

  // 4. The new numbering.
  StoreSlots(set, slots, count);
  for (int i = 0; i < kMaxComponents; ++i) {
    set->ComponentSlot[i] = i < components ? slotOfComponent[group[i]] : 0;
  }
  return 0;
}
