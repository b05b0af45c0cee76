#include "transform/quality.h"

#include <cmath>

double RoundToNearest(double x) { return std::floor(x + 0.5); }

int QualityToQualityFactor(UINT32 quality) {
  if (quality > MaximumQuality) return -1;
  // The rule is written in doubles: 2.53 x 50 = 126.49999..., so 50 rounds
  // down to 126 and gives 129, not the 128 that exact decimals would.
  return static_cast<int>(257.0 - (RoundToNearest(2.53 * quality) + 2.0));
}
