#include "codec/output_stream.h"

#include <cstring>

namespace {

// Asks the destination to commit `commit` bytes of the window lent last and
// to lend the next window at `position` (kNoPosition: right after them).
CodecStatus TakeWindow(CodecContext* c, uint64_t position) {
  StreamWindow& w = c->Stream;
  if (!c->DestinationCallback) return kCodecNoStreamCallback;
  const CodecStatus status =
      c->DestinationCallback(c, &w.WindowBase, position, &w.WindowLength, kDestinationCommit);
  if (status != kCodecOk) return status;
  if (!w.WindowBase || w.WindowLength <= 0) return kCodecWindowEmpty;
  w.WindowRemaining = w.WindowLength;
  w.WindowCurrent = w.WindowBase;
  return kCodecOk;
}

}  // namespace

uint64_t GetOutputPosition(const CodecContext* context) {
  const StreamWindow& w = context->Stream;
  return w.WindowPosition + static_cast<uint64_t>(static_cast<int64_t>(w.WindowLength) -
                                                  w.WindowRemaining);
}

CodecStatus FlushOutputWindow(CodecContext* context) {
  StreamWindow& w = context->Stream;
  if (w.WindowRemaining >= w.WindowLength) return kCodecOk;  // nothing written, or no window
  const int32_t used = w.WindowLength - w.WindowRemaining;
  w.WindowPosition += static_cast<uint64_t>(used);
  w.WindowLength = used;
  return TakeWindow(context, kNoPosition);
}

CodecStatus SeekOutput(CodecContext* context, uint64_t position) {
  StreamWindow& w = context->Stream;
  const uint64_t current = GetOutputPosition(context);
  if (position == kNoPosition) position = current;

  // With a window in hand, staying where we are needs the destination only
  // when the window is full. Without one, the destination is asked for a
  // window at the position.
  if (position == current && w.WindowLength > 0) {
    return w.WindowRemaining == 0 ? FlushOutputWindow(context) : kCodecOk;
  }

  CodecStatus status = FlushOutputWindow(context);
  if (status != kCodecOk) return status;
  w.WindowLength = 0;
  status = TakeWindow(context, position);
  if (status != kCodecOk) return status;
  w.WindowPosition = position;
  return kCodecOk;
}

CodecStatus RewindOutput(CodecContext* context) { return SeekOutput(context, 0); }

CodecStatus SeekOutputRelative(CodecContext* context, int64_t offset) {
  const uint64_t current = GetOutputPosition(context);
  if (offset < 0 && static_cast<uint64_t>(-(offset + 1)) >= current) {
    return kCodecBadArgument;  // before the start of the stream
  }
  return SeekOutput(context, current + static_cast<uint64_t>(offset));
}

CodecStatus WriteOutputBytes(CodecContext* context, const void* data, uint64_t count) {
  StreamWindow& w = context->Stream;
  if (w.WindowLength == 0) {
    const CodecStatus status = SeekOutput(context, GetOutputPosition(context));
    if (status != kCodecOk) return status;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (w.WindowRemaining == 0) {
      // The whole window is written: commit it and continue after it.
      w.WindowPosition += static_cast<uint64_t>(w.WindowLength);
      const CodecStatus status = TakeWindow(context, kNoPosition);
      if (status != kCodecOk) return status;
    }
    const uint64_t room = static_cast<uint64_t>(w.WindowRemaining);
    const uint64_t chunk = count < room ? count : room;
    std::memcpy(w.WindowCurrent, bytes, static_cast<size_t>(chunk));
    w.WindowCurrent += chunk;
    w.WindowRemaining -= static_cast<int32_t>(chunk);
    bytes += chunk;
    count -= chunk;
  }
  return kCodecOk;
}

CodecStatus WriteCountedBytes(CodecContext* context, const void* data, uint64_t count) {
  context->BytesWritten += count;
  return WriteOutputBytes(context, data, count);
}

CodecStatus WriteWordAtStreamStart(CodecContext* context, const uint8_t bytes[4]) {
  const CodecStatus status = SeekOutput(context, 0);
  if (status != kCodecOk) return status;
  context->BytesWritten += 4;
  return WriteOutputBytes(context, bytes, 4);
}

CodecStatus FinishOutput(CodecContext* context) {
  if (!context->DestinationCallback) return kCodecNoStreamCallback;
  return context->DestinationCallback(context, nullptr, kNoPosition, nullptr, kDestinationFinish);
}

CodecStatus OutputControl(CodecContext* context, uint8_t** window, int64_t offset,
                          int32_t* count, int32_t mode) {
  StreamWindow& w = context->Stream;
  switch (mode) {
    case kOutputGetWindow:
    case kOutputCommit:
    case kOutputRefill: {
      const int32_t written = count ? *count : 0;
      if (written > 0) {
        if (written > w.WindowRemaining) return kCodecBadStreamControl;
        context->BytesWritten += static_cast<uint64_t>(written);
        w.WindowRemaining -= written;
        w.WindowCurrent += written;
      }
      CodecStatus status = kCodecOk;
      if (w.WindowLength == 0) {
        status = SeekOutput(context, kNoPosition);  // the first window
      } else if (w.WindowRemaining == 0) {
        status = FlushOutputWindow(context);
      }
      if (status != kCodecOk) return status;
      if (window) *window = w.WindowCurrent;
      if (count) *count = w.WindowRemaining;
      return kCodecOk;
    }
    case kOutputSeekRelative:
      return SeekOutputRelative(context, offset);
    case kOutputFlush:
      return FlushOutputWindow(context);
    case kOutputFinish:
      return FinishOutput(context);
    default:
      return kCodecBadStreamControl;
  }
}
