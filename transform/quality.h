// The quality percentage of the codec settings and the codec's quantisation
// scale it maps to.
#pragma once
#include <windows.h>

constexpr UINT32 MaximumQuality = 100;
constexpr UINT32 DefaultQuality = 85;

// The codec's QualityFactor for a quality 0..100: 257 - (floor(2.53 q + 0.5) + 2)
// in double precision, truncated; 255 at 0, 129 at 50, 40 at 85, 2 at 100.
// -1 for a quality above 100, which the codec refuses.
int QualityToQualityFactor(UINT32 quality);

// floor(x + 0.5).
double RoundToNearest(double x);
