#include "codec/kernels/convert_common.h"

namespace {

// The weights in millionths, so that the truncation toward zero is exact
// integer arithmetic rather than a matter of double rounding.
struct Weights {
  int64_t y, cb, cr;
};

constexpr int16_t Term(int64_t micro, int v) {
  return static_cast<int16_t>(micro * 128 * (v - 128) / 1000000);  // C++ division truncates
}

constexpr std::array<ColorTerms, 256> MakeTable(Weights w) {
  std::array<ColorTerms, 256> table{};
  for (int v = 0; v < 256; ++v) table[v] = ColorTerms{Term(w.y, v), Term(w.cb, v), Term(w.cr, v), 0};
  return table;
}

}  // namespace

extern const std::array<ColorTerms, 256> BlueTermTable = MakeTable({114000, 500000, -81312});
extern const std::array<ColorTerms, 256> GreenTermTable = MakeTable({587000, -331264, -418688});
extern const std::array<ColorTerms, 256> RedTermTable = MakeTable({299000, -168736, 500000});
