// The bit writer: packs variable-length codes into the entropy-coded segment.
// Bits enter a 64-bit accumulator at the low end; whole 8-byte words go out
// big-endian with a 0x00 after every 0xFF (T.81 B.1.1.5), a segment ends
// padded with 1-bits, and markers go out unstuffed.
//
// The writer writes straight into the output stream's current window
// (writePointer .. windowEnd) and tells the stream what it wrote only when it
// commits (RefillOutputWindow, FinishBitWriter). Between StartBitWriter and
// the next commit, nothing else may write to the stream.
//
// Room near the end of the window is checked exactly: a word is written only
// when its stuffed bytes fit, counting the bits still pending in the
// accumulator, so the writer never passes windowEnd.
#pragma once
#include <cstdint>
#include <cstring>

#include "codec/codec_context.h"

constexpr int32_t kAccumulatorBits = 64;
// One accumulator word once stuffed, at worst (every byte 0xFF).
constexpr int32_t kStuffedWordBytes = 16;

// Appends the low n bits (n <= 32) of value, most significant first.
CodecStatus PutBits(CodecContext* context, uint32_t value, int32_t n);
// Writes the 32-bit word big-endian at the write pointer with a 0x00 after each
// 0xFF, whatever the stuffing switch; the room is checked first.
CodecStatus WriteStuffedWord(CodecContext* context, uint32_t word);
// Pads with 1-bits to a byte boundary and writes the pending whole bytes (a
// 0xFF is stuffed only while stuffBytes is 1); afterwards the accumulator is empty.
CodecStatus FlushBits(CodecContext* context);
// Commits the bytes written since windowStart and makes sure that at least n
// bytes are free, handing the window over when it is short. -34 when the
// destination cannot lend n bytes (the pointers are set to its window anyway).
CodecStatus RefillOutputWindow(CodecContext* context, int32_t n);
// Takes the current output window and empties the accumulator.
CodecStatus StartBitWriter(CodecContext* context);
// FlushBits, then commits the bytes written since windowStart; the writer
// continues at the stream's window afterwards.
CodecStatus FinishBitWriter(CodecContext* context);

// --- Word stores shared with the block coder ------------------------------

namespace bit_writer_detail {

// Whether any byte of w is 0xFF: a zero byte of ~w, found with the borrow of
// a bytewise subtraction (no false answers for "any").
inline bool HasFFByte(uint64_t w) {
  const uint64_t x = ~w;
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

inline void StoreBigEndian64(uint8_t* p, uint64_t w) {
  const uint64_t be = __builtin_bswap64(w);
  std::memcpy(p, &be, 8);
}

// Stores a full accumulator word, stuffed. Needs kStuffedWordBytes of room:
// the stuffing path writes a scratch 0x00 one byte past a non-0xFF byte.
inline uint8_t* StoreStuffedWordFast(uint8_t* p, uint64_t w) {
  if (__builtin_expect(!HasFFByte(w), 1)) {
    StoreBigEndian64(p, w);
    return p + 8;
  }
  for (int shift = 56; shift >= 0; shift -= 8) {
    const uint8_t b = static_cast<uint8_t>(w >> shift);
    p[0] = b;
    p[1] = 0;
    p += 1 + (b == 0xFF);
  }
  return p;
}

// Bytes that StoreStuffedWordExact writes for w.
inline int32_t StuffedWordBytes(uint64_t w) {
  int32_t n = 8;
  if (HasFFByte(w)) {
    for (int shift = 56; shift >= 0; shift -= 8) n += static_cast<uint8_t>(w >> shift) == 0xFF;
  }
  return n;
}

// Stores a full accumulator word, stuffed, writing no byte beyond its own.
inline uint8_t* StoreStuffedWordExact(uint8_t* p, uint64_t w) {
  if (!HasFFByte(w)) {
    StoreBigEndian64(p, w);
    return p + 8;
  }
  for (int shift = 56; shift >= 0; shift -= 8) {
    const uint8_t b = static_cast<uint8_t>(w >> shift);
    *p++ = b;
    if (b == 0xFF) *p++ = 0;
  }
  return p;
}

}  // namespace bit_writer_detail

// Appends the low n bits of value (no higher bits set, n <= 32), writing a
// completed word with an exact room check; on failure nothing changes.
CodecStatus PutBitsChecked(CodecContext* context, uint32_t value, int32_t n);
