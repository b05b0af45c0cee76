// One call of DecompressJPEGFromMemory as the decompress fuzzer reads it: the
// format code, the bitmap's size, row order and depth, the options, for codes
// -5 and -20 the container's info record, and then the stream itself, every
// byte left. The seed generator writes the same layout.
#pragma once
#include <climits>
#include <cstdint>
#include <vector>

#include "codec/container_format.h"
#include "codec/row_pointers.h"
#include "decoder/decompress_entry.h"
#include "tests/fuzz/fuzz_input.h"

namespace decompresscase {

constexpr int32_t kFormatCodes[] = {0, -10, 10, 5, 20, 165, -5, -20, 21, 23, 11, 1, -1};
// The edges of a block and an MCU, field heights (16 rows and below are never
// a field), and sizes no bitmap can have.
constexpr int32_t kDimensions[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 240, 241, 480, 65535, 65536, -1,
                                   INT_MIN, INT_MAX};
constexpr int32_t kDepths[] = {24, 8, 32, 16, 12, 0, 1, 4, 48, -24};
// Option bits, one per bit of the options byte.
constexpr uint32_t kOptionBits[] = {kDecompressAllowThreads,   kDecompressTolerateCorrupt, kDecompressSwapFields,
                                    kDecompressSecondPolarity, kDecompressFirstPolarity,   kDecompressLosslessOption,
                                    kDecompressNoFieldPost};

inline bool HasRecord(int32_t formatCode) { return formatCode == -5 || formatCode == -20; }

struct Case {
  int32_t formatCode = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: bottom-up
  int32_t bitsPerPixel = 24;
  uint32_t options = 0;
  std::vector<uint8_t> record;  // codes -5 and -20: the info record (its 20 bytes, zeros past the input's end)
  std::vector<uint8_t> stream;
};

inline Case Read(fuzzinput::Reader& in) {
  Case c;
  c.formatCode = in.Pick(kFormatCodes);
  c.width = in.PickOrSmall(kDimensions);
  c.height = in.PickOrSmall(kDimensions);
  if (in.Bool()) c.height = c.height == INT_MIN ? INT_MIN : -c.height;
  c.bitsPerPixel = in.Pick(kDepths);
  const uint8_t optionByte = in.U8();
  for (size_t bit = 0; bit < sizeof(kOptionBits) / sizeof(kOptionBits[0]); ++bit)
    if (optionByte & (1u << bit)) c.options |= kOptionBits[bit];
  // The row flags the caller may pass too.
  c.options |= in.U8() & (kRowFieldMode | kRowBottomUp | kRowSecondField | kRowBothFields);
  if (HasRecord(c.formatCode)) {
    c.record = in.Bytes(kContainerInfoBytes, kContainerInfoBytes);
    c.record.resize(kContainerInfoBytes, 0);
  }
  c.stream = in.Bytes(SIZE_MAX, SIZE_MAX);
  return c;
}

// Table indices where Read picks; small sizes are written as such.
struct Seed {
  uint8_t formatCode;
  int32_t width, height;
  bool bottomUp;
  uint8_t depth;
  uint8_t optionByte;  // bits as kOptionBits
  std::vector<uint8_t> record;
  std::vector<uint8_t> stream;
};

// A size as its table entry where it has one, else as a small value.
inline void WriteDimension(fuzzinput::Writer& out, int32_t size) {
  for (size_t i = 0; i < sizeof(kDimensions) / sizeof(kDimensions[0]); ++i)
    if (kDimensions[i] == size) {
      out.Pick(static_cast<uint8_t>(i));
      return;
    }
  out.Small(kDimensions, size);
}

inline std::vector<uint8_t> Write(const Seed& s) {
  fuzzinput::Writer out;
  out.Pick(s.formatCode);
  WriteDimension(out, s.width);
  WriteDimension(out, s.height);
  out.Bool(s.bottomUp);
  out.Pick(s.depth).U8(s.optionByte).U8(0).Bytes(s.record).Bytes(s.stream);
  return out.Data();
}

}  // namespace decompresscase
