/*
 * Keeps track of finished output by growing one rectangle from the image origin and parking pieces
 * that do not touch it yet. A new piece is tried against the current rectangle, then against the
 * parked ones, and is parked itself if neither takes it. Growth sets off another sweep of the
 * parked pieces, since one join can make another possible. Adding pieces and taking rows lock the
 * list; the merge helpers rely on that lock being held.
 */
#include "decoder/region_list.h"

#include <new>

#include "codec/codec_context.h"
#include "codec/codec_heap.h"
#include "codec/encoder_driver.h"  // kRectLeft .. kRectBottom

DecodedRegionList::DecodedRegionList() { InitializeCriticalSection(&lock); }

DecodedRegionList::~DecodedRegionList() {
  while (stored != nullptr) {
    RegionNode* next = stored->next;
    CodecFree(stored);
    stored = next;
  }
  DeleteCriticalSection(&lock);
}

// The union must itself be a rectangle, so a partly shared edge or an overlap is refused:
// {0,0,64,8} takes {0,8,64,16} and becomes {0,0,64,16}, but refuses {0,8,32,16}.
bool MergeAdjacentRect(RegionRect* a, const RegionRect& b) {
  if (a->left == b.left) {
    if (a->right != b.right) return false;
    if (a->bottom == b.top) {
      a->bottom = b.bottom;
    } else if (a->top == b.bottom) {
      a->top = b.top;
    } else {
      return false;
    }
    return true;
  }
  if (a->top != b.top || a->bottom != b.bottom) return false;
  if (a->right == b.left) {
    a->right = b.right;
  } else if (a->left == b.right) {
    a->left = b.left;
  } else {
    return false;
  }
  return true;
}

void AbsorbStoredRegions(DecodedRegionList* list) {
  // The list is walked again after a merge, because a node passed over earlier may touch the grown
  // rectangle. Each merge removes a node, so the loop ends.
  for (bool merged = true; merged;) {
    merged = false;
    RegionNode** link = &list->stored;
    while (*link != nullptr) {
      RegionNode* node = *link;
      if (MergeAdjacentRect(&list->current, node->rect)) {
        *link = node->next;
        CodecFree(node);
        merged = true;
      } else {
        link = &node->next;
      }
    }
  }
}

bool MergeIntoStoredRegions(DecodedRegionList* list, const RegionRect& p) {
  // The first node that takes p stands for it from then on; every later node
  // that touches it is folded into it.
  RegionNode* target = nullptr;
  bool any = false;
  for (bool merged = true; merged;) {
    merged = false;
    RegionNode** link = &list->stored;
    while (*link != nullptr) {
      RegionNode* node = *link;
      if (node == target) {
        link = &node->next;
      } else if (target == nullptr) {
        if (MergeAdjacentRect(&node->rect, p)) {
          target = node;
          merged = any = true;
        }
        link = &node->next;
      } else if (MergeAdjacentRect(&node->rect, target->rect)) {
        // The node has just grown over both areas, so its rectangle must reach target before the
        // node is freed.
        target->rect = node->rect;
        *link = node->next;
        CodecFree(node);
        merged = true;
      } else {
        link = &node->next;
      }
    }
  }
  return any;
}

int32_t AddDecodedRegion(DecodedRegionList* list, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4]) {
  // An empty piece completes nothing; as a first piece it would make the
  // current rectangle empty and yet "started".
  if (rect[kRectLeft] >= rect[kRectRight] || rect[kRectTop] >= rect[kRectBottom]) return 0;
  EnterCriticalSection(&list->lock);
  if (list->current.bottom == 0 && yOrigin == 0 && xOrigin == 0 && rect[kRectLeft] == 0) {
    list->current = RegionRect{0, 0, rect[kRectRight], rect[kRectBottom]};
    AbsorbStoredRegions(list);
  } else {
    const RegionRect p{xOrigin + rect[kRectLeft], yOrigin + rect[kRectTop], xOrigin + rect[kRectRight],
                       yOrigin + rect[kRectBottom]};
    // With current {0,0,64,8} and {32,8,64,16} stored, p {0,8,32,16} is too narrow for current but
    // joins the stored piece as {0,8,64,16}, which the absorb step then moves into current.
    if (MergeAdjacentRect(&list->current, p) || MergeIntoStoredRegions(list, p)) {
      AbsorbStoredRegions(list);
    } else {
      auto* node = static_cast<RegionNode*>(CodecAlloc(sizeof(RegionNode)));
      if (node == nullptr) {
        LeaveCriticalSection(&list->lock);
        return -1;
      }
      node->rect = p;
      node->next = list->stored;
      list->stored = node;
    }
  }
  LeaveCriticalSection(&list->lock);
  return 0;
}

int32_t TakeCompletedRows(DecodedRegionList* list, int32_t width, int32_t out[4]) {
  EnterCriticalSection(&list->lock);
  if (list->current.right < width || list->reported >= list->current.bottom) {
    LeaveCriticalSection(&list->lock);
    return 0;
  }
  out[kRectLeft] = list->current.left;
  out[kRectTop] = list->reported;
  out[kRectRight] = list->current.right;
  out[kRectBottom] = list->current.bottom;
  // Updated under the same lock as the read, so two callers cannot receive the same rows.
  list->reported = list->current.bottom;
  LeaveCriticalSection(&list->lock);
  return 1;
}

int32_t TakeContextCompletedRows(CodecContext* context, int32_t out[4]) {
  if (context->DecoderRegionList == nullptr) return 2;
  return TakeCompletedRows(context->DecoderRegionList, context->Width, out);
}
