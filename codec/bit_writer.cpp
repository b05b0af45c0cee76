#include "codec/bit_writer.h"

#include "codec/output_stream.h"

using namespace bit_writer_detail;

namespace {

// Points the writer at the stream's window as OutputControl returned it.
void TakeWriterWindow(BitWriter& w, uint8_t* window, int32_t room) {
  w.writePointer = window;
  w.windowStart = window;
  w.windowEnd = window + (room > 0 ? room : 0);
}

// Writes word (a full accumulator) with the room its stuffed bytes need.
CodecStatus WriteWordChecked(CodecContext* context, uint64_t word) {
  BitWriter& w = context->Writer;
  const int32_t need = StuffedWordBytes(word);
  if (w.windowEnd - w.writePointer < need) {
    const CodecStatus status = RefillOutputWindow(context, need);
    if (status != kCodecOk) return status;
  }
  w.writePointer = StoreStuffedWordExact(w.writePointer, word);
  return kCodecOk;
}

}  // namespace

CodecStatus PutBitsChecked(CodecContext* context, uint32_t value, int32_t n) {
  BitWriter& w = context->Writer;
  const int32_t free = w.freeBitCount - n;
  if (free >= 0) {
    w.accumulator = (w.accumulator << n) | value;
    w.freeBitCount = free;
    return kCodecOk;
  }
  // The accumulator completes with the top bits of value; the rest stays
  // (its older bits are shifted out later).
  const uint64_t word = (w.accumulator << w.freeBitCount) | (static_cast<uint64_t>(value) >> -free);
  const CodecStatus status = WriteWordChecked(context, word);
  if (status != kCodecOk) return status;
  w.accumulator = value;
  w.freeBitCount = free + kAccumulatorBits;
  return kCodecOk;
}

CodecStatus PutBits(CodecContext* context, uint32_t value, int32_t n) {
  if (n <= 0) return kCodecOk;
  if (n > 32) n = 32;
  const uint32_t mask = static_cast<uint32_t>((1ull << n) - 1);
  return PutBitsChecked(context, value & mask, n);
}

CodecStatus WriteStuffedWord(CodecContext* context, uint32_t word) {
  BitWriter& w = context->Writer;
  int32_t need = 4;
  for (int shift = 24; shift >= 0; shift -= 8) need += static_cast<uint8_t>(word >> shift) == 0xFF;
  if (w.windowEnd - w.writePointer < need) {
    const CodecStatus status = RefillOutputWindow(context, need);
    if (status != kCodecOk) return status;
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint8_t b = static_cast<uint8_t>(word >> shift);
    *w.writePointer++ = b;
    if (b == 0xFF) *w.writePointer++ = 0;
  }
  return kCodecOk;
}

CodecStatus FlushBits(CodecContext* context) {
  BitWriter& w = context->Writer;
  const int32_t pad = w.freeBitCount & 7;
  if (pad != 0) {
    const CodecStatus status = PutBitsChecked(context, (1u << pad) - 1, pad);
    if (status != kCodecOk) return status;
  }
  const int32_t bytes = (kAccumulatorBits - w.freeBitCount) / 8;
  if (bytes == 0) return kCodecOk;
  // The pending bytes, oldest at the top.
  const uint64_t top = w.accumulator << w.freeBitCount;
  int32_t need = bytes;
  if (w.stuffBytes == 1) {
    for (int32_t i = 0; i < bytes; ++i) need += static_cast<uint8_t>(top >> (56 - 8 * i)) == 0xFF;
  }
  if (w.windowEnd - w.writePointer < need) {
    const CodecStatus status = RefillOutputWindow(context, need);
    if (status != kCodecOk) return status;
  }
  for (int32_t i = 0; i < bytes; ++i) {
    const uint8_t b = static_cast<uint8_t>(top >> (56 - 8 * i));
    *w.writePointer++ = b;
    if (b == 0xFF && w.stuffBytes == 1) *w.writePointer++ = 0;
  }
  w.accumulator = 0;
  w.freeBitCount = kAccumulatorBits;
  return kCodecOk;
}

CodecStatus RefillOutputWindow(CodecContext* context, int32_t n) {
  BitWriter& w = context->Writer;
  uint8_t* window = nullptr;
  int32_t count = static_cast<int32_t>(w.writePointer - w.windowStart);
  CodecStatus status = OutputControl(context, &window, 0, &count, kOutputGetWindow);
  if (status == kCodecOk && count < n) {
    // Hand the filled window to the destination and take the next one.
    status = OutputControl(context, nullptr, 0, nullptr, kOutputFlush);
    if (status == kCodecOk) {
      count = 0;
      status = OutputControl(context, &window, 0, &count, kOutputRefill);
    }
    if (status == kCodecOk && count < n) {
      TakeWriterWindow(w, window, count);
      return kCodecWindowEmpty;
    }
  }
  if (status != kCodecOk) {
    // No usable window: leave no room, so that nothing is written until a
    // later refill succeeds.
    TakeWriterWindow(w, context->Stream.WindowCurrent, 0);
    return status;
  }
  TakeWriterWindow(w, window, count);
  return kCodecOk;
}

CodecStatus StartBitWriter(CodecContext* context) {
  BitWriter& w = context->Writer;
  uint8_t* window = nullptr;
  int32_t count = 0;
  const CodecStatus status = OutputControl(context, &window, 0, &count, kOutputGetWindow);
  if (status != kCodecOk) {
    TakeWriterWindow(w, context->Stream.WindowCurrent, 0);
    return status;
  }
  TakeWriterWindow(w, window, count);
  w.accumulator = 0;
  w.freeBitCount = kAccumulatorBits;
  return kCodecOk;
}

CodecStatus FinishBitWriter(CodecContext* context) {
  BitWriter& w = context->Writer;
  CodecStatus status = FlushBits(context);
  if (status != kCodecOk) return status;
  uint8_t* window = nullptr;
  int32_t count = static_cast<int32_t>(w.writePointer - w.windowStart);
  status = OutputControl(context, &window, 0, &count, kOutputCommit);
  if (status != kCodecOk) {
    TakeWriterWindow(w, context->Stream.WindowCurrent, 0);
    return status;
  }
  TakeWriterWindow(w, window, count);
  return kCodecOk;
}
