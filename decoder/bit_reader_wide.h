// The fast block decoder's local view of the BitReader where registers hold
// 64 bits: the same bits in a 64-bit buffer, so that one refill serves
// several codes.
//
// Bytes enter eight at a time where none of them is 0xFF and at least one
// more byte follows in the window; elsewhere (a 0xFF, a marker, the window's
// end) the reader's own fast refill inserts them one at a time, and then
// every valid bit fits in 32. So the bits held beyond the 32 a BitReader can
// hold always come from plain bytes, one stream byte each, and Narrow can
// hand them back: the context then sees exactly the state that the guarded
// decoder, refilling after every code, leaves at the same point.
#pragma once
#include <cstdint>
#include <cstring>

#include "decoder/bit_reader.h"

namespace bit_reader_detail {

struct WideReader {
  BitReader r;    // validBits and readPointer are live; bitBuffer and freeBits are set by Narrow
  uint64_t bits;  // the next bits, most significant first; zero below the valid ones
};

inline WideReader Widen(const BitReader& r) { return WideReader{r, static_cast<uint64_t>(r.bitBuffer) << 32}; }

// The reader as the guarded refill leaves it: any bytes past the 25 to 32
// valid bits that refill keeps go back to the window.
inline BitReader Narrow(const WideReader& w) {
  BitReader r = w.r;
  uint32_t top = static_cast<uint32_t>(w.bits >> 32);
  if (r.validBits > 32) {
    const int32_t back = (r.validBits - 25) >> 3;
    r.readPointer -= back;
    r.validBits -= 8 * back;
    top &= ~uint32_t{0} << (32 - r.validBits);
  }
  r.bitBuffer = top;
  r.freeBits = 32 - r.validBits;
  return r;
}

inline void ConsumeWide(WideReader& w, int32_t n) {
  w.bits <<= n;
  w.r.validBits -= n;
}

// Refills while fewer than 32 bits are valid. A stop leaves fewer (zeros are
// then read, as from the BitReader); otherwise at least 25 stay valid.
inline CodecStatus RefillWide(CodecContext* context, WideReader& w) {
  BitReader& r = w.r;
  if (r.validBits >= 32) return kCodecOk;
  if (r.markerSeen == 0 && r.validBits >= 0 && r.windowEnd - r.readPointer > 8) {
    uint64_t word;
    std::memcpy(&word, r.readPointer, 8);
    word = __builtin_bswap64(word);
    // A byte of ~word is zero where word holds 0xFF.
    const uint64_t inverse = ~word;
    if (((inverse - 0x0101010101010101ull) & ~inverse & 0x8080808080808080ull) == 0) {
      const int32_t count = (64 - r.validBits) >> 3;  // 4..8 bytes
      w.bits |= (word >> (64 - 8 * count)) << (64 - r.validBits - 8 * count);
      r.readPointer += count;
      r.validBits += 8 * count;
      return kCodecOk;
    }
  }
  // validBits is at most 31 here, so nothing is handed back.
  BitReader narrow = Narrow(w);
  const CodecStatus status = RefillFast(context, narrow);
  if (status != kCodecOk) return status;
  w = Widen(narrow);
  return kCodecOk;
}

}  // namespace bit_reader_detail
