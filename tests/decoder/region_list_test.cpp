// The decoded-region list: pieces arriving in any order grow the complete
// rectangle from the origin; pieces that cannot join it yet are stored and
// joined later; completed full-width rows are handed out once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "codec/codec_context.h"
#include "decoder/region_list.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

// A piece as a task reports it: origin and a rectangle relative to it.
struct Piece {
  int32_t y, x;
  std::array<int32_t, 4> rect;  // left, top, right, bottom
};

size_t StoredCount(const DecodedRegionList& list) {
  size_t n = 0;
  for (const RegionNode* node = list.stored; node != nullptr; node = node->next) ++n;
  return n;
}

bool Equal(const RegionRect& a, const std::array<int32_t, 4>& b) {
  return a.left == b[0] && a.top == b[1] && a.right == b[2] && a.bottom == b[3];
}

void Add(DecodedRegionList* list, const Piece& p) { EXPECT_EQ(AddDecodedRegion(list, p.y, p.x, p.rect.data()), 0); }

// MCU rows of 16 rows, 64 wide.
Piece Row(int32_t i) { return {16 * i, 0, {0, 0, 64, 16}}; }

TEST(DecodedRegionList, ArrivalOrdersOfTheTable) {
  struct Step {
    Piece piece;
    std::array<int32_t, 4> current;
    size_t stored;
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"rows 2, 0, 1",
       {{Row(2), {0, 0, 0, 0}, 1}, {Row(0), {0, 0, 64, 16}, 1}, {Row(1), {0, 0, 64, 48}, 0}}},
      {"rows 1, 0 of two", {{Row(1), {0, 0, 0, 0}, 1}, {Row(0), {0, 0, 64, 32}, 0}}},
      // Rows 2 and 4 stored apart become one stored piece through row 3.
      {"stored pieces joined by a third",
       {{Row(2), {0, 0, 0, 0}, 1}, {Row(4), {0, 0, 0, 0}, 2}, {Row(3), {0, 0, 0, 0}, 1},
        {Row(0), {0, 0, 64, 16}, 1}, {Row(1), {0, 0, 64, 80}, 0}}},
      // Touching the current rectangle at a corner only, or along part of its edge.
      {"corner and part of an edge",
       {{Row(0), {0, 0, 64, 16}, 0},
        {{16, 64, {0, 0, 16, 16}}, {0, 0, 64, 16}, 1},
        {{16, 0, {0, 0, 32, 16}}, {0, 0, 64, 16}, 2}}},
      {"an empty piece first changes nothing",
       {{{0, 0, {0, 0, 64, 0}}, {0, 0, 0, 0}, 0}, {{0, 0, {5, 0, 5, 16}}, {0, 0, 0, 0}, 0},
        {Row(0), {0, 0, 64, 16}, 0}, {{16, 0, {0, 3, 64, 3}}, {0, 0, 64, 16}, 0}}},
  };
  for (const Case& c : cases) {
    CountingHeap heap;
    {
      DecodedRegionList list;
      for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        Add(&list, step.piece);
        EXPECT_TRUE(Equal(list.current, step.current)) << c.name << " step " << i;
        EXPECT_EQ(StoredCount(list), step.stored) << c.name << " step " << i;
      }
    }
    EXPECT_EQ(heap.Live(), 0u) << c.name;
  }
}

// A 2 x 2 grid of 32 x 16 pieces in every order ends as the whole 64 x 32
// rectangle with nothing stored.
TEST(DecodedRegionList, TwoByTwoPiecesInEveryOrder) {
  const Piece grid[4] = {{0, 0, {0, 0, 32, 16}}, {0, 32, {0, 0, 32, 16}}, {16, 0, {0, 0, 32, 16}},
                         {16, 32, {0, 0, 32, 16}}};
  std::array<int, 4> order = {0, 1, 2, 3};
  int orders = 0;
  do {
    CountingHeap heap;
    {
      DecodedRegionList list;
      for (int i : order) Add(&list, grid[i]);
      EXPECT_TRUE(Equal(list.current, {0, 0, 64, 32})) << order[0] << order[1] << order[2] << order[3];
      EXPECT_EQ(StoredCount(list), 0u) << order[0] << order[1] << order[2] << order[3];
      int32_t out[4] = {};
      EXPECT_EQ(TakeCompletedRows(&list, 64, out), 1);
    }
    EXPECT_EQ(heap.Live(), 0u);
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 24);
}

TEST(DecodedRegionList, MergeAdjacentRectNeedsAWholeSharedEdge) {
  const struct Case {
    RegionRect a, b;
    bool merged;
    RegionRect result;
  } cases[] = {
      {{0, 0, 8, 8}, {0, 8, 8, 16}, true, {0, 0, 8, 16}},    // below
      {{0, 8, 8, 16}, {0, 0, 8, 8}, true, {0, 0, 8, 16}},    // above
      {{0, 0, 8, 8}, {8, 0, 16, 8}, true, {0, 0, 16, 8}},    // right
      {{8, 0, 16, 8}, {0, 0, 8, 8}, true, {0, 0, 16, 8}},    // left
      {{0, 0, 8, 8}, {0, 8, 4, 16}, false, {0, 0, 8, 8}},    // same left, other right
      {{0, 0, 8, 8}, {8, 0, 16, 4}, false, {0, 0, 8, 8}},    // part of the edge
      {{0, 0, 8, 8}, {8, 8, 16, 16}, false, {0, 0, 8, 8}},   // corner
      {{0, 0, 8, 8}, {0, 16, 8, 24}, false, {0, 0, 8, 8}},   // a gap
  };
  for (const Case& c : cases) {
    RegionRect a = c.a;
    EXPECT_EQ(MergeAdjacentRect(&a, c.b), c.merged);
    EXPECT_TRUE(a.left == c.result.left && a.top == c.result.top && a.right == c.result.right &&
                a.bottom == c.result.bottom);
  }
}

TEST(DecodedRegionList, CompletedRowsAreHandedOutOnce) {
  DecodedRegionList list;
  int32_t out[4] = {};
  EXPECT_EQ(TakeCompletedRows(&list, 64, out), 0);
  for (int i = 0; i < 4; ++i) Add(&list, Row(i));
  EXPECT_EQ(TakeCompletedRows(&list, 64, out), 1);
  EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{0, 0, 64, 64}));
  EXPECT_EQ(TakeCompletedRows(&list, 64, out), 0);
  Add(&list, Row(4));
  EXPECT_EQ(TakeCompletedRows(&list, 64, out), 1);
  EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{0, 64, 64, 80}));
  // A decoding rectangle narrower than the image never completes a row of it.
  DecodedRegionList narrow;
  Add(&narrow, {0, 0, {0, 0, 48, 16}});
  EXPECT_EQ(TakeCompletedRows(&narrow, 64, out), 0);
}

TEST(DecodedRegionList, NodeThatCannotBeAllocatedIsNotRecorded) {
  CountingHeap heap;
  DecodedRegionList list;
  heap.FailAllocation(0);
  EXPECT_EQ(AddDecodedRegion(&list, 16, 0, Row(0).rect.data()), -1);
  EXPECT_EQ(StoredCount(list), 0u);
}

TEST(DecodedRegionList, ContextWithoutAListAnswersTwo) {
  CodecContext* c = AllocCodecContext();
  int32_t out[4] = {};
  EXPECT_EQ(TakeContextCompletedRows(c, out), 2);
  DecodedRegionList list;
  c->DecoderRegionList = &list;
  c->Width = 64;
  Add(&list, Row(0));
  EXPECT_EQ(TakeContextCompletedRows(c, out), 1);
  c->DecoderRegionList = nullptr;
  FreeCodecContext(c);
  FreeRawBlock(c);
}

}  // namespace
