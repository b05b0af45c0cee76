#include "codec/output_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A destination that lends windows of scripted sizes out of memory of its
// own, copies committed bytes into `stream` at their offsets (so uncommitted
// bytes never show) and records every call.
struct ScriptedDestination {
  struct Call {
    uint64_t position;
    int32_t count;  // -1 for a null count slot
    int32_t mode;
    bool nullWindow;
  };
  std::vector<int32_t> sizes;    // window sizes to lend, in order; the last repeats
  size_t next = 0;
  bool nullAddress = false;      // lend a null window
  CodecStatus failWith = 0;      // status to answer instead of lending
  std::vector<Call> calls;
  std::string stream;            // committed bytes by stream offset
  uint64_t windowOffset = 0;     // stream offset of the window lent last
  std::vector<uint8_t> window;   // its memory
  uint64_t committedEnd = 0;

  static ScriptedDestination*& Current() {
    static ScriptedDestination* current = nullptr;
    return current;
  }

  static CodecStatus Callback(CodecContext*, uint8_t** slot, uint64_t position, int32_t* count,
                              int32_t mode) {
    return Current()->Answer(slot, position, count, mode);
  }

  CodecStatus Answer(uint8_t** slot, uint64_t position, int32_t* count, int32_t mode) {
    calls.push_back({position, count ? *count : -1, mode, slot == nullptr});
    if (mode == kDestinationFinish) return 0;
    if (failWith != 0) return failWith;
    const int32_t commit = *count;
    if (commit > 0) {
      const uint64_t end = windowOffset + static_cast<uint64_t>(commit);
      if (stream.size() < end) stream.resize(end, '.');
      std::memcpy(&stream[windowOffset], window.data(), commit);
      committedEnd = end;
    } else {
      committedEnd = windowOffset;
    }
    windowOffset = position == kNoPosition ? committedEnd : position;
    const int32_t size = sizes.empty() ? 0 : sizes[next < sizes.size() ? next : sizes.size() - 1];
    ++next;
    window.assign(size > 0 ? size : 1, 0);
    *slot = nullAddress ? nullptr : window.data();
    *count = size;
    return 0;
  }
};

class OutputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&context_, 0, sizeof context_);
    context_.DestinationCallback = ScriptedDestination::Callback;
    ScriptedDestination::Current() = &dest_;
  }
  void Lend(std::vector<int32_t> sizes) { dest_.sizes = std::move(sizes); }
  CodecStatus Write(const char* text) {
    return WriteOutputBytes(&context_, text, std::strlen(text));
  }

  CodecContext context_;
  ScriptedDestination dest_;
};

TEST_F(OutputStreamTest, FlushWithNothingWrittenCallsNoOne) {
  EXPECT_EQ(FlushOutputWindow(&context_), 0);  // no window yet
  Lend({8});
  ASSERT_EQ(Write("ab"), 0);
  ASSERT_EQ(FlushOutputWindow(&context_), 0);
  const size_t calls = dest_.calls.size();
  EXPECT_EQ(FlushOutputWindow(&context_), 0);  // fresh window, nothing in it
  EXPECT_EQ(dest_.calls.size(), calls);
}

TEST_F(OutputStreamTest, WritesAcrossSmallWindows) {
  Lend({4});
  ASSERT_EQ(Write("0123456789"), 0);
  // The first window at offset 0, then two full windows committed.
  ASSERT_EQ(dest_.calls.size(), 3u);
  EXPECT_EQ(dest_.calls[0].position, 0u);
  EXPECT_EQ(dest_.calls[0].count, 0);
  EXPECT_EQ(dest_.calls[1].count, 4);
  EXPECT_EQ(dest_.calls[1].position, kNoPosition);
  EXPECT_EQ(dest_.calls[2].count, 4);
  EXPECT_EQ(dest_.stream, "01234567");
  EXPECT_EQ(context_.Stream.WindowRemaining, 2);  // two bytes pending
  EXPECT_EQ(GetOutputPosition(&context_), 10u);

  ASSERT_EQ(OutputControl(&context_, nullptr, 0, nullptr, kOutputFlush), 0);
  EXPECT_EQ(dest_.calls.back().count, 2);
  EXPECT_EQ(dest_.stream, "0123456789");
  EXPECT_EQ(GetOutputPosition(&context_), 10u);
}

TEST_F(OutputStreamTest, SeekToCurrentPositionNeedsNoWindowUnlessFull) {
  Lend({4});
  ASSERT_EQ(Write("ab"), 0);
  size_t calls = dest_.calls.size();
  EXPECT_EQ(SeekOutput(&context_, 2), 0);
  EXPECT_EQ(SeekOutput(&context_, kNoPosition), 0);
  EXPECT_EQ(dest_.calls.size(), calls);

  ASSERT_EQ(Write("cd"), 0);  // window full now
  calls = dest_.calls.size();
  EXPECT_EQ(SeekOutput(&context_, 4), 0);
  ASSERT_EQ(dest_.calls.size(), calls + 1);
  EXPECT_EQ(dest_.calls.back().count, 4);
  EXPECT_EQ(dest_.stream, "abcd");
  EXPECT_EQ(context_.Stream.WindowRemaining, 4);
}

TEST_F(OutputStreamTest, SeekBackwardsOverwritesEarlierBytes) {
  Lend({16});
  ASSERT_EQ(Write("ABCDEFGH"), 0);
  ASSERT_EQ(SeekOutput(&context_, 2), 0);
  EXPECT_EQ(dest_.stream, "ABCDEFGH");  // the seek committed what was written
  EXPECT_EQ(dest_.calls.back().position, 2u);
  EXPECT_EQ(dest_.calls.back().count, 0);
  EXPECT_EQ(GetOutputPosition(&context_), 2u);
  ASSERT_EQ(Write("xy"), 0);
  EXPECT_EQ(GetOutputPosition(&context_), 4u);
  ASSERT_EQ(SeekOutputRelative(&context_, 4), 0);
  EXPECT_EQ(dest_.stream, "ABxyEFGH");
  ASSERT_EQ(Write("IJ"), 0);
  ASSERT_EQ(FlushOutputWindow(&context_), 0);
  EXPECT_EQ(dest_.stream, "ABxyEFGHIJ");

  ASSERT_EQ(RewindOutput(&context_), 0);
  EXPECT_EQ(GetOutputPosition(&context_), 0u);
  EXPECT_EQ(SeekOutputRelative(&context_, -1), -13);  // before the stream's start
}

TEST_F(OutputStreamTest, EmptyOrNullWindowIsMinus34) {
  Lend({4, 0});
  EXPECT_EQ(Write("0123"), 0);
  EXPECT_EQ(Write("4"), -34);

  ScriptedDestination other;
  other.sizes = {4};
  other.nullAddress = true;
  ScriptedDestination::Current() = &other;
  CodecContext fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.DestinationCallback = ScriptedDestination::Callback;
  EXPECT_EQ(WriteOutputBytes(&fresh, "x", 1), -34);
  EXPECT_EQ(SeekOutput(&fresh, 100), -34);
}

TEST_F(OutputStreamTest, CallbackStatusIsPassedOn) {
  Lend({4});
  ASSERT_EQ(Write("ab"), 0);
  dest_.failWith = -5;
  EXPECT_EQ(SeekOutput(&context_, 100), -5);

  CodecContext fresh;
  std::memset(&fresh, 0, sizeof fresh);
  fresh.DestinationCallback = ScriptedDestination::Callback;
  EXPECT_EQ(WriteOutputBytes(&fresh, "x", 1), -5);

  CodecContext none;
  std::memset(&none, 0, sizeof none);
  EXPECT_EQ(WriteOutputBytes(&none, "x", 1), -53);
  EXPECT_EQ(FinishOutput(&none), -53);
}

TEST_F(OutputStreamTest, DirectWindowAccessCommitsAndRefuses) {
  Lend({8});
  uint8_t* window = nullptr;
  int32_t count = 0;
  // The bit writer's start: a window at the current position.
  ASSERT_EQ(OutputControl(&context_, &window, 0, &count, kOutputGetWindow), 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(count, 8);
  std::memcpy(window, "abc", 3);
  count = 3;
  ASSERT_EQ(OutputControl(&context_, &window, 0, &count, kOutputCommit), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(context_.BytesWritten, 3u);

  // One byte more than the window holds: refused, nothing changes.
  const StreamWindow before = context_.Stream;
  count = 6;
  EXPECT_EQ(OutputControl(&context_, &window, 0, &count, kOutputCommit), -59);
  EXPECT_EQ(0, std::memcmp(&before, &context_.Stream, sizeof before));
  EXPECT_EQ(context_.BytesWritten, 3u);

  // Exactly the rest: committed, and the next window taken at once.
  std::memcpy(window, "defgh", 5);
  count = 5;
  const size_t calls = dest_.calls.size();
  ASSERT_EQ(OutputControl(&context_, &window, 0, &count, kOutputRefill), 0);
  EXPECT_EQ(dest_.calls.size(), calls + 1);
  EXPECT_EQ(dest_.stream, "abcdefgh");
  EXPECT_EQ(count, 8);
  EXPECT_EQ(context_.BytesWritten, 8u);

  EXPECT_EQ(OutputControl(&context_, &window, 0, &count, 6), -59);
  EXPECT_EQ(OutputControl(&context_, &window, 0, &count, -1), -59);
}

TEST_F(OutputStreamTest, ControlSeekFlushAndFinish) {
  Lend({8});
  // Offset 0 on a fresh stream takes the first window where the stream is.
  ASSERT_EQ(OutputControl(&context_, nullptr, 0, nullptr, kOutputSeekRelative), 0);
  EXPECT_EQ(context_.Stream.WindowLength, 8);
  ASSERT_EQ(Write("xyz"), 0);
  ASSERT_EQ(OutputControl(&context_, nullptr, 0, nullptr, kOutputFlush), 0);
  EXPECT_EQ(dest_.stream, "xyz");
  ASSERT_EQ(OutputControl(&context_, nullptr, 0, nullptr, kOutputFinish), 0);
  EXPECT_EQ(dest_.calls.back().mode, kDestinationFinish);
  EXPECT_TRUE(dest_.calls.back().nullWindow);
  EXPECT_EQ(dest_.calls.back().count, -1);
}

TEST_F(OutputStreamTest, CountingWrites) {
  Lend({16});
  ASSERT_EQ(WriteCountedBytes(&context_, "hello", 5), 0);
  ASSERT_EQ(Write("--"), 0);
  EXPECT_EQ(context_.BytesWritten, 5u);
  const uint8_t word[4] = {'W', 'O', 'R', 'D'};
  ASSERT_EQ(WriteWordAtStreamStart(&context_, word), 0);
  EXPECT_EQ(context_.BytesWritten, 9u);
  ASSERT_EQ(FlushOutputWindow(&context_), 0);
  EXPECT_EQ(dest_.stream, "WORDo--");
}

// A destination over one buffer, lending all of the rest of it (as the memory
// destination does): a stream as long as the buffer fails at its final flush.
struct BufferDestination {
  static uint8_t buffer[8];
  static uint64_t position;
  static CodecStatus Callback(CodecContext*, uint8_t** slot, uint64_t at, int32_t* count,
                              int32_t) {
    if (!count) return 0;
    if (at != kNoPosition) position = at;
    position += static_cast<uint64_t>(*count);
    if (position > sizeof buffer) return -5;
    *slot = buffer + position;
    *count = static_cast<int32_t>(sizeof buffer - position);
    return 0;
  }
};
uint8_t BufferDestination::buffer[8];
uint64_t BufferDestination::position;

TEST(OutputStreamBuffer, StreamMustBeShorterThanTheBuffer) {
  for (size_t length : {7u, 8u}) {
    CodecContext c;
    std::memset(&c, 0, sizeof c);
    c.DestinationCallback = BufferDestination::Callback;
    BufferDestination::position = 0;
    ASSERT_EQ(WriteOutputBytes(&c, "01234567", length), 0);
    EXPECT_EQ(FlushOutputWindow(&c), length < 8 ? 0 : -34) << length;
  }
  CodecContext c;
  std::memset(&c, 0, sizeof c);
  c.DestinationCallback = BufferDestination::Callback;
  BufferDestination::position = 0;
  ASSERT_EQ(WriteOutputBytes(&c, "0", 1), 0);
  EXPECT_EQ(SeekOutput(&c, 20), -5);  // the destination's own answer
}

}  // namespace
