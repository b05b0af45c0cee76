#include "codec/kernels/convert_gray12.h"

void ToBlocksGray12(const CodecContext*, const uint8_t* const* rows, void* blocks) {
  int32_t* out = static_cast<int32_t*>(blocks);
  for (int row = 0; row < 8; ++row) {
    const uint8_t* p = rows[row];  // eight samples in 12 bytes
    for (int j = 0; j < 4; ++j, p += 3, out += 2) {
      // Sample 2j: the little-endian word at byte 3j, low 12 bits; sample
      // 2j+1: the word at byte 3j+1, shifted right by 4.
      const int even = (p[0] | (p[1] << 8)) & 0xFFF;
      const int odd = (p[1] | (p[2] << 8)) >> 4;
      out[0] = (even - 2048) * 8;
      out[1] = (odd - 2048) * 8;
    }
  }
}
