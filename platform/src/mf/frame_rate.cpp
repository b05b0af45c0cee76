// Frame rate and average time per frame (100-ns units).
#include <mfapi.h>

#include <numeric>

namespace {

constexpr UINT64 kUnitsPerSecond = 10000000;

struct Rate {
  UINT32 numerator;
  UINT32 denominator;
};

// The broadcast rates, whose average times are rounded: they map back to the exact fraction.
const Rate kStandardRates[] = {
    {60000, 1001}, {60, 1}, {50, 1}, {48, 1}, {30000, 1001}, {30, 1}, {25, 1}, {24000, 1001}, {24, 1}, {15, 1},
};

UINT64 AverageTime(UINT32 numerator, UINT32 denominator) {
  return ((UINT64)denominator * kUnitsPerSecond + numerator / 2) / numerator;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE MFFrameRateToAverageTimePerFrame(UINT32 unNumerator, UINT32 unDenominator,
                                                                   UINT64 *punAverageTimePerFrame) {
  if (punAverageTimePerFrame == nullptr) return E_POINTER;
  *punAverageTimePerFrame = unNumerator == 0 ? 0 : AverageTime(unNumerator, unDenominator);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE MFAverageTimePerFrameToFrameRate(UINT64 unAverageTimePerFrame,
                                                                   UINT32 *punNumerator, UINT32 *punDenominator) {
  if (punNumerator == nullptr || punDenominator == nullptr) return E_POINTER;
  if (unAverageTimePerFrame == 0) {
    *punNumerator = 0;
    *punDenominator = 1;
    return S_OK;
  }
  for (const Rate &r : kStandardRates) {
    if (AverageTime(r.numerator, r.denominator) == unAverageTimePerFrame) {
      *punNumerator = r.numerator;
      *punDenominator = r.denominator;
      return S_OK;
    }
  }
  UINT64 numerator = kUnitsPerSecond;
  UINT64 denominator = unAverageTimePerFrame;
  UINT64 g = std::gcd(numerator, denominator);
  numerator /= g;
  denominator /= g;
  while (denominator > 0xFFFFFFFFu) {  // keep the ratio within 32 bits
    numerator = (numerator + 1) / 2;
    denominator /= 2;
  }
  *punNumerator = (UINT32)numerator;
  *punDenominator = (UINT32)denominator;
  return S_OK;
}
