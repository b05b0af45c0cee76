// Band planning: the split of an image into MCU-aligned bands (strips, or
// tiles when a band is narrower than the image), the caller region that one
// row-loop call consumes, the width coded per coder call, and the walk over
// the image one MCU row of one band column at a time. Encoder and decoder
// drivers share it.
#pragma once

#include <cstdint>

#include "codec/codec_context.h"

// Shapes of the caller region (BandKind).
enum : int32_t {
  kBandKindPartRow = 0,    // narrower than a band: whole coder calls, one MCU row high
  kBandKindBandColumn = 1, // one band wide, whole MCU rows (at most a band) high
  kBandKindBandRow = 2,    // whole bands wide, one band high
  kBandKindFullWidth = 3,  // the padded image width, whole bands (or all rows) high
};

// NextBand answers.
enum : int32_t {
  kNextStepSameBand = 0,
  kNextStepNewBand = 1,
  kNextStepImageDone = 2,
};

// Chooses band sizes, the caller region (BufferWidth, BufferHeight on return),
// BandKind, ChunkWidth, ColumnStep and the first step, from Width, Height,
// MCUSizeWidth/Height, BitsPerPixel, PixelLimit and the band and buffer
// limits. -44 no image, -45 a band size that is not a positive multiple of the
// MCU size, -46 limits that cannot hold one MCU, -48 no MCU size.
CodecStatus PlanBands(CodecContext* context);

// Advances to the next step of the walk: kNextStepSameBand, kNextStepNewBand
// (BandHeight is shortened to the rows left when a band row passes the image),
// or kNextStepImageDone.
int32_t NextBand(CodecContext* context);

// Sets BandLeft..BandBottom: the caller region that starts at the current step.
void SetBandBounds(CodecContext* context);

// Allocates BandSizes and BandOffsets of n entries each (earlier ones are
// freed), BandCount = n, BandIndex = 0. -1 when out of memory, -13 for n < 0.
CodecStatus AllocBandTables(CodecContext* context, int32_t n);
// Frees both band tables; BandIndex = 0.
void FreeBandTables(CodecContext* context);
