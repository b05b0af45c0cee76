// Which part of the output is complete while worker threads finish MCU rows
// in any order: a current rectangle that grows from the image origin as
// pieces touching it arrive, and a list of pieces that arrived before the area
// between them and the current rectangle was done. A caller takes the
// full-width rows completed since it last asked.
#pragma once
#include <windows.h>

#include <cstdint>

struct CodecContext;

// left, top, right, bottom; right and bottom excluded.
struct RegionRect {
  int32_t left, top, right, bottom;
};

struct RegionNode {
  RegionRect rect;
  RegionNode* next;
};

class DecodedRegionList {
 public:
  DecodedRegionList();
  ~DecodedRegionList();  // frees every stored node
  DecodedRegionList(const DecodedRegionList&) = delete;
  DecodedRegionList& operator=(const DecodedRegionList&) = delete;

  CRITICAL_SECTION lock;  // over everything below
  RegionRect current{};   // complete output, from the origin; all zero at first
  int32_t reported = 0;   // rows handed out so far
  RegionNode* stored = nullptr;
};

// When b shares a full edge with a, grows a to cover both: true. Else false.
bool MergeAdjacentRect(RegionRect* a, const RegionRect& b);
// Records a finished piece given relative to (xOrigin, yOrigin): 0, or -1 when
// a node cannot be allocated (the piece is then not recorded). An empty piece
// is ignored.
int32_t AddDecodedRegion(DecodedRegionList* list, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4]);
// Moves into current every stored piece adjacent to it (the lock held).
void AbsorbStoredRegions(DecodedRegionList* list);
// Merges p into the stored pieces, joining those it links (the lock held):
// true when any merge happened, p then inside a stored piece.
bool MergeIntoStoredRegions(DecodedRegionList* list, const RegionRect& p);
// The completed full-width rows not yet handed out: 1 with out set, else 0.
int32_t TakeCompletedRows(DecodedRegionList* list, int32_t width, int32_t out[4]);
// 2 when the context has no list; else TakeCompletedRows with its Width.
int32_t TakeContextCompletedRows(CodecContext* context, int32_t out[4]);
