/*
 * Picks the converter for an MCU from the layout, the pixel format, the codec flags and the SIMD
 * level, and reports through the flag word whether its output still has to be narrowed. The three
 * subsampling layouts share one decision, SelectFromFamily, over a table of converters each; the
 * other layouts are settled in the switch. When ConverterNarrow comes back set, the blocks are
 * 32-bit and NarrowBlocksToInt16 can shrink them in place after the converter has run.
 */
#include "codec/kernels/convert_select.h"

#include <cstring>

#include "codec/codec_context.h"
#include "codec/kernels/convert_alt.h"
#include "codec/kernels/convert_four.h"
#include "codec/kernels/convert_gray12.h"
#include "codec/kernels/convert_rgb.h"
#include "codec/kernels/convert_rgb_mmx.h"
#include "codec/kernels/convert_yuv.h"

namespace {

// The converters of one chroma sampling, in the order the selection tries them.
struct SamplingFamily {
  // The tables below are filled by position, so a change of member order here must be made in all
  // three.
  ToBlocksConverter alt;
  ToBlocksConverter yuy2, yuy2Int16;
  ToBlocksConverter uyvy, uyvyInt16;
  ToBlocksConverter mmx32, mmx24, plain;
};

constexpr SamplingFamily kFamily444 = {ToBlocks444Alt,   ToBlocks444YUY2,      ToBlocks444YUY2Int16,
                                       ToBlocks444UYVY,  ToBlocks444UYVYInt16, ToBlocks444MMX32,
                                       ToBlocks444MMX24, ToBlocks444};
constexpr SamplingFamily kFamily422 = {ToBlocks422Alt,   ToBlocks422YUY2,      ToBlocks422YUY2Int16,
                                       ToBlocks422UYVY,  ToBlocks422UYVYInt16, ToBlocks422MMX32,
                                       ToBlocks422MMX24, ToBlocks422};
constexpr SamplingFamily kFamily420 = {ToBlocks420Alt,   ToBlocks420YUY2,      ToBlocks420YUY2Int16,
                                       ToBlocks420UYVY,  ToBlocks420UYVYInt16, ToBlocks420MMX32,
                                       ToBlocks420MMX24, ToBlocks420};

ToBlocksConverter SelectFromFamily(const CodecContext* context, const SamplingFamily& f, bool maySIMD) {
  // Two separate conditions: the packed YUV forms follow SIMDLevel alone, while the MMX forms need
  // the caller's permission in maySIMD.
  const bool simd = context->SIMDLevel != 0;
  // Tested first, so the alternative transform wins over any pixel format and over SIMD.
  if (context->CodecFlags & kFlagAltColourTransform) return f.alt;
  switch (context->PixelFormatWork) {
    case kPixelFormatYUY2:
      return simd ? f.yuy2Int16 : f.yuy2;
    case kPixelFormatUYVY:
      return simd ? f.uyvyInt16 : f.uyvy;
    case kPixelFormatBGRx32:
      return maySIMD ? f.mmx32 : f.plain;
    // Formats not named above share this branch. The MMX24 forms read three bytes a pixel, so the
    // caller must not permit SIMD for pixels of another size.
    default:
      return maySIMD ? f.mmx24 : f.plain;
  }
}

// Recognises a converter by its address. A new 16-bit converter must be listed here, or its blocks
// would be marked for narrowing and read as 32-bit entries.
bool Writes16Bit(ToBlocksConverter c) {
  static const ToBlocksConverter k16Bit[] = {ToBlocksGrayMMX,      ToBlocks444MMX24,     ToBlocks444MMX32,
                                             ToBlocks422MMX24,     ToBlocks422MMX32,     ToBlocks420MMX24,
                                             ToBlocks420MMX32,     ToBlocks444YUY2Int16, ToBlocks444UYVYInt16,
                                             ToBlocks422YUY2Int16, ToBlocks422UYVYInt16, ToBlocks420YUY2Int16,
                                             ToBlocks420UYVYInt16};
  for (ToBlocksConverter k : k16Bit)
    if (k == c) return true;
  return false;
}

}  // namespace

void SelectToBlocksConverter(const CodecContext* context, ToBlocksConverter* converter,
                             ConverterFlags* flags) {
  const bool maySIMD = (*flags & ConverterMaySIMD) != 0;
  ToBlocksConverter chosen;
  switch (context->LayoutWork) {
    case kLayoutGray:
      // The MMX form takes one gray byte a pixel; colour pixels reduced to gray need the
      // permission bit clear.
      chosen = maySIMD ? ToBlocksGrayMMX : ToBlocksGray;
      break;
    case kLayout444:
      chosen = SelectFromFamily(context, kFamily444, maySIMD);
      break;
    case kLayout422:
      chosen = SelectFromFamily(context, kFamily422, maySIMD);
      break;
    case kLayout420:
      chosen = SelectFromFamily(context, kFamily420, maySIMD);
      break;
    case kLayoutRGB:
      chosen = ToBlocksRGB;
      break;
    case kLayoutGray12:
      chosen = ToBlocksGray12;
      break;
    // Four components: one converter for every factor set, which fills the
    // BlocksPerMCU blocks of each component from the whole MCU.
    case kLayoutFourComponent:
    case 15:
    case 16:
      chosen = ToBlocksFourComponent;
      break;
    // 4 and 5 have no converter; the lossless layouts never reach one.
    default:
      chosen = ToBlocksNone;
      break;
  }
  *converter = chosen;
  // The bit is only ever added, so the caller passes it clear. With a nonzero SIMDLevel,
  // ToBlocksRGB turns flags 0x1 into 0x5.
  if (context->SIMDLevel != 0 && !Writes16Bit(chosen)) *flags |= ConverterNarrow;
}

// Gives layouts without a converter a pointer that can still be called; the block area stays as it
// was.
void ToBlocksNone(const CodecContext*, const uint8_t* const*, void*) {}

// Here entries counts samples, not bytes. The results fill the first half of the area, and values
// are cast without saturation, so they must already fit 16 bits.
void NarrowBlocksToInt16(void* blocks, int entries) {
  uint8_t* p = static_cast<uint8_t*>(blocks);
  // Eight at a time through a local copy: the 16-bit entries written never
  // reach a 32-bit entry that is still to be read.
  int k = 0;
  for (; k + 8 <= entries; k += 8) {
    int32_t wide[8];
    int16_t narrow[8];
    // At k = 8 this reads bytes 32 to 63 and the write below fills 16 to 31. Going upward is
    // essential, as a downward pass would overwrite unread entries.
    std::memcpy(wide, p + 4 * k, sizeof wide);
    for (int i = 0; i < 8; ++i) narrow[i] = static_cast<int16_t>(wide[i]);
    std::memcpy(p + 2 * k, narrow, sizeof narrow);
  }
  // Takes the last entries when the count is not a multiple of 8; whole blocks of 64 leave none.
  for (; k < entries; ++k) {
    int32_t wide;
    std::memcpy(&wide, p + 4 * k, 4);
    const int16_t narrow = static_cast<int16_t>(wide);
    std::memcpy(p + 2 * k, &narrow, 2);
  }
}
