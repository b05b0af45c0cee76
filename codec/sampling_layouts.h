// The read-only descriptions of sampling layouts, their default table sets
// and the input pixel formats. Contexts copy what they may change.
#pragma once
#include <cstdint>

constexpr int32_t kSamplingLayoutCount = 17;   // SamplingLayoutIndex 0..16
constexpr int32_t kInputPixelFormatCount = 11; // PixelFormatIndex 0..10

// Layout numbers with a meaning of their own.
enum : int32_t {
  kLayoutGray = 0,
  kLayout422 = 1,
  kLayout444 = 2,
  kLayout420 = 3,
  kLayoutRGB = 6,           // also the spare slot for custom three-component factors
  kLayoutFourComponent = 7, // also the spare slot for custom four-component factors
  kLayoutGray12 = 8,
  kLayoutLosslessGray8 = 9,
  kLayoutLosslessGray12 = 10,
  kLayoutLosslessGray16 = 11,
  kLayoutLosslessThree = 12,
  kLayoutSpare = 13,
  kLayoutAnnexK = 14,
};

// Pixel formats the caller selects by hand (no component-bit search).
enum : int32_t {
  kPixelFormatGray8 = 0,
  kPixelFormatBGR24 = 2,
  kPixelFormatBGRx32 = 3,
  kPixelFormatFourChannel = 5,
  kPixelFormatGray12 = 6,
  kPixelFormatGray16 = 7,
  kPixelFormatRGB24 = 8,
  kPixelFormatYUY2 = 9,
  kPixelFormatUYVY = 10,
};

struct SamplingLayout {
  int32_t HFactors[4];
  int32_t VFactors[4];
  int32_t ComponentCount;
  int32_t MCUWidth;
  int32_t MCUHeight;
};

// The default source tables of a layout (null where it has no such table).
struct LayoutTableSet {
  int32_t ComponentCount;
  const int32_t* QuantRefs[4];
  const uint8_t* DCRefs[4];
  const uint8_t* ACRefs[4];
};

struct InputPixelFormat {
  int32_t Bits[4];   // bits of each component in one pixel
  int32_t Extra[4];  // filler bits after each component
  int32_t ComponentCount;
  int32_t PixelCode; // bytes per pixel; 10 = half a byte, 11 = one and a half
};

extern const SamplingLayout SamplingLayoutTable[kSamplingLayoutCount];
extern const LayoutTableSet LayoutTableSets[kSamplingLayoutCount];
extern const InputPixelFormat InputPixelFormatTable[kInputPixelFormatCount];

// True when the layout number indexes the tables above. Compared unsigned so
// that a negative number is refused as well.
inline bool IsValidLayoutIndex(int32_t layout) {
  return static_cast<uint32_t>(layout) < static_cast<uint32_t>(kSamplingLayoutCount);
}
inline bool IsValidPixelFormatIndex(int32_t format) {
  return static_cast<uint32_t>(format) < static_cast<uint32_t>(kInputPixelFormatCount);
}
