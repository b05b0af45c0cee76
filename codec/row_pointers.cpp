#include "codec/row_pointers.h"

#include <cstdint>
#include "codec/codec_heap.h"

template <typename Byte>
CodecStatus BuildRowPointers(typename RowByte<Byte>::Type* pixels, Byte*** table, int32_t rows, ptrdiff_t stride, uint32_t flags) {
  *table = nullptr;
  if (rows < 0) return kCodecBadArgument;
  // The walk below forms pixels + stride x (rows - 1): it must stay inside
  // the address space, or the pointers would wrap.
  const uint64_t span = static_cast<uint64_t>(stride < 0 ? -stride : stride) * static_cast<uint64_t>(rows);
  if (stride < -PTRDIFF_MAX || span > static_cast<uint64_t>(PTRDIFF_MAX)) return kCodecOutOfMemory;
  const size_t entries = rows > 0 ? static_cast<size_t>(rows) : 1;
  Byte** out = static_cast<Byte**>(CodecAlloc(entries * sizeof(*out)));
  if (out == nullptr) return kCodecOutOfMemory;
  out[0] = pixels;
  *table = out;
  if (rows == 0) return kCodecOk;

  // Pointer arithmetic in intptr_t: the walk may start past the first row
  // and step backwards, and every position it forms lies inside the bitmap.
  intptr_t start = reinterpret_cast<intptr_t>(pixels);
  ptrdiff_t step = stride;
  if (flags & kRowBottomUp) {
    start += stride * static_cast<ptrdiff_t>(rows - 1);
    step = -stride;
  }
  const intptr_t firstRow = start;
  const bool second = (flags & kRowSecondField) != 0;
  if (second) start += step;
  int32_t firstRun = rows;
  if (flags & (kRowFieldMode | kRowBothFields)) {
    step *= 2;
    firstRun = second ? rows / 2 : (rows + 1) / 2;
  } else if (second) {
    // From the second row on, the bitmap holds one row fewer than the table.
    firstRun = rows - 1;
  }
  intptr_t at = start;
  for (int32_t i = 0; i < firstRun; ++i, at += step) out[i] = reinterpret_cast<Byte*>(at);
  if (flags & kRowBothFields) {
    // Then the other field from its first row: every entry is filled.
    at = second ? firstRow : start + step / 2;
    for (int32_t i = firstRun; i < rows; ++i, at += step) out[i] = reinterpret_cast<Byte*>(at);
  } else {
    // A second field alone has one row fewer than the coded height when the
    // row count is odd: the last entry repeats its last row.
    for (int32_t i = firstRun; i < rows; ++i) out[i] = out[firstRun > 0 ? firstRun - 1 : 0];
  }
  return kCodecOk;
}

template CodecStatus BuildRowPointers<const uint8_t>(const uint8_t*, const uint8_t***, int32_t, ptrdiff_t, uint32_t);
template CodecStatus BuildRowPointers<uint8_t>(uint8_t*, uint8_t***, int32_t, ptrdiff_t, uint32_t);
