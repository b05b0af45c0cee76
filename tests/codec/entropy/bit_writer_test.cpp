#include "codec/bit_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/block_coder.h"
#include "entropy_test_support.h"

namespace {

using entropy_test::BitString;
using entropy_test::TestStream;
using Bytes = std::vector<uint8_t>;

struct Put {
  uint32_t value;
  int32_t n;
};

// Random codes, biased towards 1-bits so that whole 0xFF bytes (and words
// of them) occur often.
std::vector<Put> RandomPuts(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::vector<Put> puts;
  for (int i = 0; i < count; ++i) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 16);
    uint32_t value = rng() | rng() | rng();
    if (rng() % 4 == 0) value = rng();
    puts.push_back({value & ((1u << n) - 1), n});
  }
  return puts;
}

TEST(BitWriter, PacksCodesMostSignificantFirstWithStuffingAndOnePadding) {
  const struct {
    const char* name;
    std::vector<Put> puts;
    Bytes expected;
  } cases[] = {
      {"three bits padded with ones", {{0b101, 3}}, {0xBF}},
      {"a whole 0xFF byte is stuffed", {{0xFF, 8}}, {0xFF, 0x00}},
      {"padding that completes 0xFF is stuffed", {{0xF, 4}}, {0xFF, 0x00}},
      {"codes across a byte", {{0b1, 1}, {0b0000001, 7}, {0b10, 2}}, {0x81, 0xBF}},
      {"a full word of ones", {{0xFFFF, 16}, {0xFFFF, 16}, {0xFFFF, 16}, {0xFFFF, 16}, {0, 1}},
       {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStream stream(256);
    ASSERT_EQ(stream.StartCoding(), kCodecOk);
    for (const Put& p : c.puts) ASSERT_EQ(PutBits(stream.context(), p.value, p.n), kCodecOk);
    ASSERT_EQ(stream.Finish(), kCodecOk);
    EXPECT_EQ(stream.Committed(), c.expected);
    EXPECT_EQ(stream->BytesWritten, c.expected.size());
  }
}

TEST(BitWriter, RandomCodesMatchTheirBitString) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    const std::vector<Put> puts = RandomPuts(seed, 300);
    BitString expected;
    for (const Put& p : puts) expected.Append(p.value, p.n);
    TestStream stream(4096);
    ASSERT_EQ(stream.StartCoding(), kCodecOk);
    // Higher bits than n must not leak into the stream.
    for (const Put& p : puts) ASSERT_EQ(PutBits(stream.context(), p.value | 0xFFFF0000u, p.n), kCodecOk);
    ASSERT_EQ(stream.Finish(), kCodecOk);
    ASSERT_EQ(stream.Committed(), expected.Bytes()) << "seed " << seed;
  }
}

TEST(BitWriter, StuffingSwitchAppliesToFlushedBytesOnly) {
  // With stuffing off (around markers) a flushed 0xFF stands alone, but a
  // completed accumulator word is always stuffed.
  TestStream stream(256);
  ASSERT_EQ(StartBitWriter(stream.context()), kCodecOk);
  stream->Writer.stuffBytes = 0;
  for (int i = 0; i < 4; ++i) ASSERT_EQ(PutBits(stream.context(), 0xFFFF, 16), kCodecOk);
  ASSERT_EQ(PutBits(stream.context(), 0xFF, 8), kCodecOk);
  ASSERT_EQ(stream.Finish(), kCodecOk);
  EXPECT_EQ(stream.Committed(), (Bytes{0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF,
                                       0, 0xFF, 0, 0xFF}));
}

TEST(BitWriter, WriteStuffedWordStuffsEveryFFByte) {
  const struct {
    uint32_t word;
    Bytes expected;
  } cases[] = {
      {0xFFFFFFFFu, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}},
      {0x12FF3456u, {0x12, 0xFF, 0, 0x34, 0x56}},
      {0x00000000u, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TestStream stream(64);
    ASSERT_EQ(StartBitWriter(stream.context()), kCodecOk);  // stuffing off
    ASSERT_EQ(WriteStuffedWord(stream.context(), c.word), kCodecOk);
    ASSERT_EQ(stream.Finish(), kCodecOk);
    EXPECT_EQ(stream.Committed(), c.expected);
  }
}

TEST(BitWriter, MarkersArePaddedWithOnesAndNeverStuffed) {
  const struct {
    const char* name;
    int32_t stuff;
    std::vector<Put> puts;
    uint8_t code;
    Bytes expected;
  } cases[] = {
      {"padding before RST0", 1, {{0b101, 3}}, 0xD0, {0xBF, 0xFF, 0xD0}},
      {"padding completes 0xFF while coding", 1, {{0xF, 4}}, 0xD9, {0xFF, 0x00, 0xFF, 0xD9}},
      {"padding completes 0xFF outside coding", 0, {{0xF, 4}}, 0xD9, {0xFF, 0xFF, 0xD9}},
      {"on a byte boundary", 1, {{0x12, 8}}, 0xD7, {0x12, 0xFF, 0xD7}},
      {"with nothing pending", 1, {}, 0xD9, {0xFF, 0xD9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStream stream(64);
    ASSERT_EQ(StartBitWriter(stream.context()), kCodecOk);
    stream->Writer.stuffBytes = c.stuff;
    for (const Put& p : c.puts) ASSERT_EQ(PutBits(stream.context(), p.value, p.n), kCodecOk);
    ASSERT_EQ(EmitMarker(stream.context(), c.code), kCodecOk);
    EXPECT_EQ(stream->Writer.stuffBytes, c.stuff);
    ASSERT_EQ(stream.Finish(), kCodecOk);
    EXPECT_EQ(stream.Committed(), c.expected);
  }
}

TEST(BitWriter, FullWindowFailsWithoutWritingPastIt) {
  const std::vector<Put> puts = RandomPuts(7, 400);
  BitString bits;
  for (const Put& p : puts) bits.Append(p.value, p.n);
  const Bytes reference = bits.Bytes();
  for (int32_t capacity : {0, 1, 9, 17, 100, static_cast<int32_t>(reference.size())}) {
    SCOPED_TRACE(capacity);
    TestStream stream(capacity);
    CodecStatus status = stream.StartCoding();
    for (size_t i = 0; status == kCodecOk && i < puts.size(); ++i) {
      status = PutBits(stream.context(), puts[i].value, puts[i].n);
    }
    if (status == kCodecOk) status = stream.Finish();
    // The stream must be shorter than the buffer: the flush after the last
    // byte asks for a window that is empty.
    EXPECT_EQ(status, kCodecWindowEmpty);
    EXPECT_TRUE(stream.GuardIntact());
    const size_t written = stream.destination().highWater;
    EXPECT_EQ(stream.Prefix(written), Bytes(reference.begin(), reference.begin() + static_cast<long>(written)));
  }
}

TEST(BitWriter, ShortWindowsAreHandedOverAndRefilled) {
  const std::vector<Put> puts = RandomPuts(11, 2000);
  BitString bits;
  for (const Put& p : puts) bits.Append(p.value, p.n);
  // Windows of 16 bytes hold a stuffed word at worst; the destination is
  // asked again and again.
  TestStream stream(8192, 16);
  ASSERT_EQ(stream.StartCoding(), kCodecOk);
  for (const Put& p : puts) ASSERT_EQ(PutBits(stream.context(), p.value, p.n), kCodecOk);
  ASSERT_EQ(stream.Finish(), kCodecOk);
  EXPECT_EQ(stream.Committed(), bits.Bytes());
  EXPECT_EQ(stream->BytesWritten, bits.Bytes().size());
  EXPECT_GT(stream.destination().calls, 100);
}

}  // namespace
