// The compress entry's destination: the caller's buffer lent as one window,
// and the payload transform that the codec's container applies to the bytes
// after its header.
#pragma once
#include <cstdint>

#include "codec/codec_status.h"

struct CodecContext;

// "Off" for PayloadRangeStart, "to the end of the stream" for PayloadRangeLength.
constexpr uint64_t kPayloadRangeNone = ~0ull;

// A DestinationCallback over MemoryBuffer / MemoryCapacity: commits count
// bytes at MemoryPosition (a position other than all ones moves it first) and
// lends the rest of the buffer. -5 when a repositioning passes the end. A
// null count (finish) changes nothing.
CodecStatus MemoryDestinationCallback(CodecContext* context, uint8_t** window, uint64_t position, int32_t* count,
                                      int32_t mode);

// Transforms in place the bytes of the window [windowPosition, +length) that
// lie inside the range [rangeStart, +rangeLength) (rangeLength all ones: no
// upper bound). The transform is its own inverse.
void ApplyPayloadTransform(uint8_t* bytes, uint32_t length, uint64_t windowPosition, uint64_t rangeStart,
                           uint64_t rangeLength);

// PayloadRangeStart := start, PayloadRangeLength := length (library surface).
void SetPayloadTransformRange(CodecContext* context, uint32_t length, uint64_t start);
