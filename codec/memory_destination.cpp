#include "codec/memory_destination.h"

#include <cstdint>

#include "codec/codec_context.h"

namespace {
// The container's payload bytes are XORed with one constant: an 8-bit
// operation that is its own inverse, so reader and writer share it.
constexpr uint8_t kPayloadMask = 0x5A;
}  // namespace

void ApplyPayloadTransform(uint8_t* bytes, uint32_t length, uint64_t windowPosition, uint64_t rangeStart,
                           uint64_t rangeLength) {
  const uint64_t windowEnd = windowPosition + length;
  const uint64_t from = windowPosition > rangeStart ? windowPosition : rangeStart;
  uint64_t to = windowEnd;
  if (rangeLength != kPayloadRangeNone) {
    // A range that reaches past 2^64 has no upper bound inside any window.
    const uint64_t rangeEnd = rangeStart + rangeLength < rangeStart ? ~0ull : rangeStart + rangeLength;
    if (rangeEnd < to) to = rangeEnd;
  }
  for (uint64_t at = from; at < to; ++at) bytes[at - windowPosition] ^= kPayloadMask;
}

void SetPayloadTransformRange(CodecContext* context, uint32_t length, uint64_t start) {
  context->PayloadRangeStart = start;
  context->PayloadRangeLength = length;
}

CodecStatus MemoryDestinationCallback(CodecContext* context, uint8_t** window, uint64_t position, int32_t* count,
                                      int32_t /*mode*/) {
  if (count == nullptr) return kCodecOk;  // finish: nothing is lent
  if (position != ~0ull) context->MemoryPosition = position;
  const int32_t committed = *count > 0 ? *count : 0;
  if (committed > 0 && context->PayloadRangeStart != kPayloadRangeNone) {
    // Only bytes inside the buffer can have been written through a window.
    if (context->MemoryPosition + static_cast<uint64_t>(committed) <= context->MemoryCapacity)
      ApplyPayloadTransform(context->MemoryBuffer + context->MemoryPosition, static_cast<uint32_t>(committed),
                            context->MemoryPosition, context->PayloadRangeStart, context->PayloadRangeLength);
  }
  context->MemoryPosition += static_cast<uint64_t>(committed);
  if (context->MemoryPosition > context->MemoryCapacity) return kCodecOutputBufferFull;
  if (context->MemoryPosition > context->MemoryHighWater)
    context->MemoryHighWater = static_cast<uint32_t>(context->MemoryPosition);
  if (window != nullptr) *window = context->MemoryBuffer + context->MemoryPosition;
  // A window is counted in int32: a larger rest is lent in pieces.
  const uint64_t rest = context->MemoryCapacity - context->MemoryPosition;
  *count = rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest);
  return kCodecOk;
}
