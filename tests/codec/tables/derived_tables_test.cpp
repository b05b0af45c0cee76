// Slot sharing and reuse of the derived tables across components and calls.
#include "codec/kernels/derived_tables.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec/kernels/huffman_tables.h"
#include "codec/kernels/quant_tables.h"
#include "codec/standard_tables.h"
#include "tests/codec/tables/counting_heap.h"
#include "tests/codec/tables/test_context.h"

namespace {

QuantTable Filled(int32_t value) {
  QuantTable table;
  for (int i = 0; i < 64; ++i) table.Values[i] = value + i % 3;
  return table;
}

class DerivedTablesTest : public testing::Test {
 protected:
  void SetUp() override {
    context_ = new TestContext(1);  // three components
    (*context_)->ScanComponents = 3;
    baseline_ = heap_.Live();
  }
  void TearDown() override {
    FreeTableSlots(context());
    EXPECT_EQ(baseline_, heap_.Live()) << "blocks left behind";
    delete context_;
    EXPECT_EQ(0u, heap_.BadReleases()) << "a block was freed twice";
  }
  CodecContext* context() { return context_->context; }
  TableSlotSet& slots(int tableClass) { return context()->TableSlots[tableClass]; }
  void SetQuant(const QuantTable& a, const QuantTable& b, const QuantTable& c) {
    context()->QuantTableRef[0] = a.Values;
    context()->QuantTableRef[1] = b.Values;
    context()->QuantTableRef[2] = c.Values;
  }
  // Every counted slot holds a source; nothing lies beyond the count.
  void ExpectConsistent(int tableClass) {
    const TableSlotSet& set = slots(tableClass);
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(s < set.SourceCount, set.Sources[s] != nullptr) << "slot " << s;
      if (s >= set.SourceCount) {
        EXPECT_EQ(nullptr, set.Derived[2 * s]);
        EXPECT_EQ(nullptr, set.Derived[2 * s + 1]);
      }
    }
  }

  CountingHeap heap_;
  TestContext* context_ = nullptr;
  size_t baseline_ = 0;
  const QuantTable luma_ = Filled(10);
  const QuantTable chromaA_ = Filled(20);
  const QuantTable chromaB_ = Filled(20);  // equal bytes, another pointer
  const QuantTable other_ = Filled(30);
};

TEST_F(DerivedTablesTest, EqualSourcesShareOneSlot) {
  SetQuant(luma_, chromaA_, chromaB_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  const TableSlotSet& set = slots(kTableClassQuant);
  EXPECT_EQ(2, set.SourceCount);
  EXPECT_EQ(0, set.ComponentSlot[0]);
  EXPECT_EQ(1, set.ComponentSlot[1]);
  EXPECT_EQ(1, set.ComponentSlot[2]);
  // The slots hold copies of the sources and only the encode-direction table.
  EXPECT_NE(static_cast<const void*>(luma_.Values), set.Sources[0]);
  EXPECT_EQ(0, std::memcmp(luma_.Values, set.Sources[0], sizeof(QuantTable)));
  EXPECT_EQ(0, std::memcmp(chromaA_.Values, set.Sources[1], sizeof(QuantTable)));
  EXPECT_NE(nullptr, set.Derived[0]);
  EXPECT_NE(nullptr, set.Derived[2]);
  EXPECT_EQ(nullptr, set.Derived[1]);
  EXPECT_EQ(nullptr, set.Derived[3]);
  ExpectConsistent(kTableClassQuant);

  // The Huffman classes with the layout's Annex K tables: luma, chroma, chroma.
  for (int i = 0; i < 3; ++i) {
    context()->DCTableRef[i] = reinterpret_cast<const uint8_t*>(i == 0 ? &AnnexKLuminanceDC : &AnnexKChrominanceDC);
    context()->ACTableRef[i] = reinterpret_cast<const uint8_t*>(i == 0 ? &AnnexKLuminanceAC : &AnnexKChrominanceAC);
  }
  for (const int tableClass : {kTableClassDC, kTableClassAC}) {
    ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, tableClass));
    EXPECT_EQ(2, slots(tableClass).SourceCount);
    EXPECT_EQ(1, slots(tableClass).ComponentSlot[2]);
  }
  // The chrominance AC table's EOB is two bits.
  const HuffmanEncodeTable* ac = static_cast<const HuffmanEncodeTable*>(slots(kTableClassAC).Derived[2]);
  EXPECT_EQ(2, ac->Codes[0].Length);
}

TEST_F(DerivedTablesTest, UnchangedSourcesKeepTheirTablesAcrossCalls) {
  SetQuant(luma_, chromaA_, chromaB_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  const TableSlotSet before = slots(kTableClassQuant);
  const size_t allocations = heap_.Allocations();

  // Equal bytes at other addresses are the same tables.
  const QuantTable lumaCopy = luma_;
  SetQuant(lumaCopy, chromaB_, chromaA_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  EXPECT_EQ(allocations, heap_.Allocations());
  EXPECT_EQ(0, std::memcmp(&before, &slots(kTableClassQuant), sizeof(TableSlotSet)));

  // The other direction is derived into the same slots; the first is kept.
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionDecode, kTableClassQuant));
  const TableSlotSet& after = slots(kTableClassQuant);
  EXPECT_EQ(allocations + 2, heap_.Allocations());
  EXPECT_EQ(before.Derived[0], after.Derived[0]);
  EXPECT_EQ(before.Derived[2], after.Derived[2]);
  EXPECT_NE(nullptr, after.Derived[1]);
  EXPECT_NE(nullptr, after.Derived[3]);
}

TEST_F(DerivedTablesTest, SlotsFollowTheComponentsWhenSourcesChange) {
  SetQuant(luma_, chromaA_, chromaA_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  void* const lumaTable = slots(kTableClassQuant).Derived[0];
  void* const chromaTable = slots(kTableClassQuant).Derived[2];

  // Swapped order: the slots are renumbered and taken over, nothing derived.
  const size_t allocations = heap_.Allocations();
  SetQuant(chromaA_, luma_, luma_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  EXPECT_EQ(allocations, heap_.Allocations());
  EXPECT_EQ(chromaTable, slots(kTableClassQuant).Derived[0]);
  EXPECT_EQ(lumaTable, slots(kTableClassQuant).Derived[2]);
  EXPECT_EQ(0, std::memcmp(chromaA_.Values, slots(kTableClassQuant).Sources[0], sizeof(QuantTable)));

  // A source no component uses any more is freed with its tables.
  const size_t live = heap_.Live();
  SetQuant(other_, luma_, luma_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  EXPECT_EQ(live, heap_.Live());
  EXPECT_EQ(lumaTable, slots(kTableClassQuant).Derived[2]);

  SetQuant(luma_, luma_, luma_);
  ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  EXPECT_EQ(live - 2, heap_.Live());
  EXPECT_EQ(1, slots(kTableClassQuant).SourceCount);
  EXPECT_EQ(lumaTable, slots(kTableClassQuant).Derived[0]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0, slots(kTableClassQuant).ComponentSlot[i]);
  ExpectConsistent(kTableClassQuant);
}

TEST_F(DerivedTablesTest, FailingHandlerFreesOnlyTheSlotBeingBuilt) {
  HuffmanTableSpec overfull = {};
  overfull.Counts[0] = 3;  // three one-bit codes
  context()->ACTableRef[0] = reinterpret_cast<const uint8_t*>(&AnnexKLuminanceAC);
  context()->ACTableRef[1] = reinterpret_cast<const uint8_t*>(&overfull);
  context()->ACTableRef[2] = reinterpret_cast<const uint8_t*>(&AnnexKChrominanceAC);
  EXPECT_EQ(-51, DeriveComponentTables(context(), kDirectionEncode, kTableClassAC));
  EXPECT_EQ(1, slots(kTableClassAC).SourceCount);
  EXPECT_NE(nullptr, slots(kTableClassAC).Derived[0]);
  ExpectConsistent(kTableClassAC);

  // A DC table refuses the same layout with the DC code.
  DCHuffmanTableSpec dc = {};
  dc.Counts[0] = 3;
  for (int i = 0; i < 3; ++i) context()->DCTableRef[i] = reinterpret_cast<const uint8_t*>(&dc);
  EXPECT_EQ(-50, DeriveComponentTables(context(), kDirectionDecode, kTableClassDC));
  EXPECT_EQ(0, slots(kTableClassDC).SourceCount);
}

TEST_F(DerivedTablesTest, BadClassSourceOrSize) {
  SetQuant(luma_, chromaA_, chromaB_);
  EXPECT_EQ(-32, DeriveComponentTables(context(), kDirectionEncode, 3));
  EXPECT_EQ(-32, DeriveComponentTables(context(), kDirectionEncode, -1));
  EXPECT_EQ(-13, DeriveComponentTables(context(), 0, kTableClassQuant));
  context()->QuantTableRef[2] = nullptr;
  EXPECT_EQ(-13, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
  DCHuffmanTableSpec tooMany = {};
  tooMany.Counts[5] = 18;
  for (int i = 0; i < 3; ++i) context()->DCTableRef[i] = reinterpret_cast<const uint8_t*>(&tooMany);
  EXPECT_EQ(-50, DeriveComponentTables(context(), kDirectionEncode, kTableClassDC));
  EXPECT_EQ(0, slots(kTableClassDC).SourceCount);
}

TEST_F(DerivedTablesTest, ExhaustedHeapAtEveryAllocationLeavesNoLeak) {
  const QuantTable third = Filled(40);
  for (long fail = 0;; ++fail) {
    SCOPED_TRACE(testing::Message() << "allocation " << fail << " fails");
    SetQuant(luma_, chromaA_, third);
    ASSERT_EQ(0, DeriveComponentTables(context(), kDirectionEncode, kTableClassQuant));
    // Change two of the three and fail somewhere in the rebuild.
    SetQuant(other_, chromaA_, luma_);
    heap_.FailAllocation(fail);
    const CodecStatus status = DeriveComponentTables(context(), kDirectionDecode, kTableClassQuant);
    heap_.FailAllocation(-1);
    ExpectConsistent(kTableClassQuant);
    FreeTableSlots(context());
    EXPECT_EQ(baseline_, heap_.Live());
    if (status == 0) break;
    ASSERT_EQ(-1, status);
  }
}

}  // namespace
