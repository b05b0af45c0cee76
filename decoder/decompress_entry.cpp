#include "decoder/decompress_entry.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "codec/codec_heap.h"
#include "codec/container_format.h"
#include "codec/kernels/simd_level.h"
#include "codec/memory_destination.h"
#include "codec/row_pointers.h"
#include "codec/segment_writer.h"
#include "decoder/container_reader.h"
#include "decoder/decoder_driver.h"
#include "decoder/decoder_flags.h"
#include "decoder/field_rows.h"
#include "decoder/header_reader.h"
#include "decoder/input_stream.h"
#include "decoder/marker_reader.h"
#include "decoder/memory_source.h"

namespace {

constexpr uint32_t kRowFlagBits = 0xF;
constexpr uint32_t kPolarityBits = kFlagFirstField | kFlagSecondField;

bool IsContainerMagicStart(const uint8_t* data) {
  return data[0] == kContainerMagicBasic[0] && (data[1] == kContainerMagicBasic[1] || data[1] == kContainerMagicExtended[1]);
}

// Turns the recorded span of the caller's block back, as far as `limit`
// bytes of the block, and forgets it: each changed byte is restored once.
void RestoreCallerBytes(CodecContext* context, uint8_t* data, uint64_t limit) {
  if (context->TransformedLength == 0) return;
  const uint64_t start = context->TransformedStart;
  uint64_t end = start + context->TransformedLength;
  if (end > limit) end = limit;
  if (start < end) {
    ApplyPayloadTransform(data + start, static_cast<uint32_t>(end - start), start, start, end - start);
  }
  context->TransformedLength = 0;
  context->PayloadRangeStart = kNoPosition;
}

// The caller's choices that become context flags; set again for a second
// image, whose start clears the flag word.
void ApplyCallerFlags(CodecContext* context, int32_t bitsPerPixel, uint32_t options) {
  if (bitsPerPixel == 16) context->CodecFlags |= kFlag12BitIn16;
  if (options & kDecompressLosslessOption) context->CodecFlags |= kFlagLosslessOption;
  if (options & kDecompressFirstPolarity) context->CodecFlags |= kFlagFirstField;
  if (options & kDecompressSecondPolarity) context->CodecFlags |= kFlagSecondField;
  if (options & kDecompressTolerateCorrupt) context->CodecFlags2 |= kFlag2TolerateCorruptData;
  if (options & kDecompressAllowThreads) context->CodecFlags2 |= kFlag2DecoderThreads;
}

// The bitmap against the decoded image: -44 too narrow, -27 a depth whose
// rows do not hold the pixel code's.
CodecStatus CheckBitmap(const CodecContext* context, int32_t outputWidth, int32_t bitsPerPixel) {
  if (outputWidth < context->Width) return kCodecZeroImageSize;
  const int32_t code = context->PixelCode;
  if (code >= 1 && code <= 4 && bitsPerPixel == 8 * code) return kCodecOk;
  if (context->ComponentCount == 1) {
    if (bitsPerPixel == 12 && (code == 11 || code == 1)) return kCodecOk;
    if (bitsPerPixel == 16 && (code == 2 || code == 1)) return kCodecOk;
  }
  return kCodecUnsupportedBitDepth;
}

// The field data must be readable for its announced size.
CodecStatus CheckFieldData(CodecContext* context, const uint8_t* data, uint32_t dataSize) {
  if (static_cast<uint32_t>(context->FieldDataSize) > dataSize) context->FieldDataSize = static_cast<int32_t>(dataSize);
  if (static_cast<uint32_t>(context->FieldSize) > dataSize) context->FieldSize = static_cast<int32_t>(dataSize);
  if (context->FieldDataSize < 0) context->FieldDataSize = 0;
  if (context->FieldSize < 0) context->FieldSize = 0;
  return IsBadReadPtr(data, static_cast<UINT_PTR>(context->FieldDataSize)) ? kCodecWindowEmpty : kCodecOk;
}

// Rows of the row table that hold image rows of the decoded image.
int32_t FilledRows(int32_t rows, uint32_t options) {
  if ((options & kRowFieldMode) != 0 && (options & kRowBothFields) == 0)
    return (options & kRowSecondField) ? rows / 2 : (rows + 1) / 2;
  return rows;
}

// Runs the row loop until the end of the image: 1, or the first error.
CodecStatus RunRowLoop(CodecContext* context, uint8_t* const* table, int32_t filledRows) {
  // A frame taller than the rows the table holds is cut to them.
  if (context->DecodeRegion[kRectBottom] > filledRows) context->DecodeRegion[kRectBottom] = filledRows;
  for (;;) {
    int32_t rect[4] = {0, 0, 0, 0};
    const CodecStatus status = DecompressRows(context, table, rect);
    if (status != kCodecOk) return status;
    if (rect[kRectLeft] >= rect[kRectRight]) return kCodecImageComplete;
  }
}

// Where the second image of a two-field frame begins, or 0 when none follows.
uint64_t SecondImageOffset(const CodecContext* context, const uint8_t* data, uint32_t dataSize) {
  if (context->FieldSize > 0 && static_cast<uint32_t>(context->FieldSize) < dataSize)
    return static_cast<uint64_t>(context->FieldSize);
  uint64_t consumed = ReadPosition(context);
  if (consumed >= dataSize) return 0;
  // An SOI after the first image, found as the header reader searches for one.
  const uint64_t limit = context->MarkerSearchLimit > 0 ? static_cast<uint64_t>(context->MarkerSearchLimit) : 0;
  for (uint64_t at = consumed; at + 1 < dataSize && at <= consumed + limit; ++at) {
    if (data[at] == 0xFF && data[at + 1] == kMarkerSOI) return consumed;
  }
  return 0;
}

struct EntryArguments {
  uint8_t* data;
  uint32_t dataSize;
  uint8_t* pixels;
  int32_t outputWidth;
  int32_t outputHeight;
  int32_t bitsPerPixel;
  uint32_t options;
  ptrdiff_t stride;
};

// Steps 6 to 14 of the entry on a set-up context; the caller restores and frees.
CodecStatus Decode(CodecContext* c, EntryArguments& a, uint8_t*** table) {
  uint32_t options = a.options;
  if (a.outputHeight < 0) options |= kRowBottomUp;
  ApplyCallerFlags(c, a.bitsPerPixel, options);
  c->PassStart = 1;
  CodecStatus status = StartDecompress(c);
  if (status != kCodecOk) return status;
  status = CheckBitmap(c, a.outputWidth, a.bitsPerPixel);
  if (status != kCodecOk) return status;
  if (c->CodecFlags & kPolarityBits) {
    status = CheckFieldData(c, a.data, a.dataSize);
    if (status != kCodecOk) return status;
  }

  const int32_t rows = a.outputHeight < 0 ? -a.outputHeight : a.outputHeight;
  const int32_t half = static_cast<int32_t>((static_cast<int64_t>(rows) + 1) / 2);
  if (c->Height <= ((half + 7) & ~7) && rows > 16) {
    // The coded image is one field of the bitmap.
    if (c->Height > half) c->Height = half;
    c->FieldMode = 1;
    if (static_cast<int64_t>(c->FieldSize) < a.dataSize && (c->CodecFlags & kPolarityBits) == 0)
      c->CodecFlags |= (c->CodecFlags2 & kFlag2AVIDComment) ? kFlagSecondField : kFlagFirstField;
    options |= kRowFieldMode;
  } else {
    if (c->FieldMode && (c->CodecFlags & kFlagContainerEOI)) c->Height = (c->Height + 1) / 2;
    if (c->FieldMode) options |= kRowFieldMode;
  }
  if (options & kDecompressSwapFields) {
    const uint32_t polarity = c->CodecFlags & kPolarityBits;
    if (polarity == kFlagFirstField || polarity == kFlagSecondField) c->CodecFlags ^= kPolarityBits;
  }
  if ((c->CodecFlags & kPolarityBits) == kPolarityBits) {
    options = (options & ~kRowFieldMode) | kRowBothFields;
    c->FieldMode = 0;
  } else if (c->CodecFlags & kFlagSecondField) {
    options |= kRowSecondField;
  }

  status = BuildRowPointers(a.pixels, table, rows, a.stride, options & kRowFlagBits);
  if (status != kCodecOk) return status;
  status = RunRowLoop(c, *table, FilledRows(rows, options));
  if (status != kCodecImageComplete || (options & kDecompressNoFieldPost)) return status;

  const uint32_t polarity = c->CodecFlags & kPolarityBits;
  const bool onePolarity = polarity == kFlagFirstField || polarity == kFlagSecondField;
  const uint64_t second = onePolarity ? SecondImageOffset(c, a.data, a.dataSize) : 0;
  if (second != 0) {
    // The other field, coded as a second image: its rows are the other
    // parity's, one more than the first field's when it starts at row 0.
    const uint32_t secondOptions = ((options | kRowFieldMode) ^ kRowSecondField) & kRowFlagBits & ~kRowBothFields;
    CodecFree(*table);
    *table = nullptr;
    status = BuildRowPointers(a.pixels, table, rows, a.stride, secondOptions);
    if (status != kCodecOk) return status;
    // Every turned byte goes back now, not only the first image's: the turned
    // span may reach into the second image, which is read from the caller's bytes.
    RestoreCallerBytes(c, a.data, a.dataSize);
    a.data += second;
    a.dataSize -= static_cast<uint32_t>(second);
    FreeCodecContext(c);
    c->MemoryBuffer = a.data;
    c->MemoryPosition = 0;
    c->SourceSize = static_cast<int32_t>(a.dataSize);
    c->SourceSizeLimit = a.dataSize;
    c->CodecFlags = kFlagAVI1Fields;
    c->RowCount = rows;
    c->PassStart = 1;
    // The first image's band plan and region clamps are no settings of the second.
    c->DecodeRegion[kRectRight] = INT_MAX;
    c->DecodeRegion[kRectBottom] = INT_MAX;
    c->BandWidth = c->BandHeight = INT_MAX;
    c->BufferWidth = c->BufferHeight = 0;
    c->BufferBytes = INT_MAX;
    c->OutputPixelCode = 0;  // resolved for the first image's layout
    c->DecoderWorkBuffer = static_cast<uint8_t*>(CodecAlloc(kDecoderWorkBufferBytes));
    if (c->DecoderWorkBuffer == nullptr) return kCodecOutOfMemory;
    // The caller's depth and lossless choices hold for this image too.
    if (a.bitsPerPixel == 16) c->CodecFlags |= kFlag12BitIn16;
    if (options & kDecompressLosslessOption) c->CodecFlags |= kFlagLosslessOption;
    status = StartDecompress(c);
    if (status != kCodecOk) return status;
    status = CheckBitmap(c, a.outputWidth, a.bitsPerPixel);
    if (status != kCodecOk) return status;
    if (c->CodecFlags & kFlagAVI1Fields) {
      status = CheckFieldData(c, a.data, a.dataSize);
      if (status != kCodecOk) return status;
    }
    return RunRowLoop(c, *table, FilledRows(rows, secondOptions));
  }
  if (c->FieldMode && (options & kRowFieldMode)) {
    InterpolateFieldRows(*table, rows / 2, a.stride, options, c->SIMDLevel != 0);
  }
  return status;
}

// Steps 2 to 5 of the entry: 0, -1 or -9.
CodecStatus Setup(CodecContext* c, uint8_t* data, int32_t formatCode, uint32_t dataSize, int32_t rowCount,
                  void* containerHeader) {
  if (formatCode == 0 && dataSize >= 2) {
    if ((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')) return kCodecNotRecognised;
    if (IsContainerMagicStart(data)) formatCode = 5;
  }
  SetCodecDefaults(c, 0);
  c->MemoryBuffer = data;
  c->MemoryPosition = 0;
  c->SourceSize = static_cast<int32_t>(dataSize);
  c->SourceSizeLimit = dataSize;
  c->PayloadRangeStart = kNoPosition;
  c->TransformedLength = 0;
  c->SourceCallback = MemorySourceCallback;
  c->MarkerCallback = nullptr;
  c->DensityUnit = 3;
  c->XDensity = 0;
  c->YDensity = 0;
  c->ScanCountRequest = 1;
  switch (formatCode) {
    case -20:
    case -5:
      c->CodecFlags |= kFlagAVI1Fields;
      if (containerHeader == nullptr) return kCodecNotRecognised;
      c->ContainerHeaderBlock = containerHeader;
      c->OutputKind = 0;
      break;
    case 5:
    case 20:
    case 165: c->OutputKind = 0; break;
    case -10:
      c->CodecFlags |= kFlagAVI1Fields;
      c->OutputKind = 1;
      break;
    default: c->OutputKind = 1; break;
  }
  c->BufferBytes = INT_MAX;
  c->RowCount = rowCount;
  c->DecoderWorkBuffer = static_cast<uint8_t*>(CodecAlloc(kDecoderWorkBufferBytes));
  return c->DecoderWorkBuffer == nullptr ? kCodecOutOfMemory : kCodecOk;
}

}  // namespace

CodecStatus DecompressJPEGFromMemory(uint8_t* data, uint32_t dataSize, uint8_t* pixels, int32_t formatCode,
                                     int32_t outputWidth, int32_t outputHeight, int32_t bitsPerPixel,
                                     void* containerHeader, uint32_t options) {
  if (data == nullptr || pixels == nullptr || dataSize < 2 || dataSize > static_cast<uint32_t>(INT_MAX) ||
      outputHeight == INT_MIN || outputWidth < 0 || bitsPerPixel <= 0)
    return kCodecBadArgument;
  // The bitmap's rows in 64 bits: the stride and the whole bitmap must be
  // addressable from pixels on.
  const uint64_t strideBits = static_cast<uint64_t>(outputWidth) * static_cast<uint64_t>(bitsPerPixel) + 31;
  const uint64_t stride = (strideBits >> 3) & ~static_cast<uint64_t>(3);
  const uint64_t rows = static_cast<uint64_t>(outputHeight < 0 ? -static_cast<int64_t>(outputHeight) : outputHeight);
  if (stride > static_cast<uint64_t>(PTRDIFF_MAX) || (rows != 0 && stride > static_cast<uint64_t>(PTRDIFF_MAX) / rows) ||
      stride * rows > UINTPTR_MAX - reinterpret_cast<uintptr_t>(pixels))
    return kCodecBadArgument;

  CodecContext* c = AllocCodecContext();
  if (c == nullptr) return kCodecOutOfMemory;
  c->SIMDLevel = GetSIMDLevel();
  CodecStatus status = Setup(c, data, formatCode, dataSize, static_cast<int32_t>(rows), containerHeader);
  if (status != kCodecOk) {
    FreeCodecContext(c);
    FreeRawBlock(c);
    return status;
  }

  EntryArguments arguments = {data, dataSize, pixels, outputWidth, outputHeight, bitsPerPixel, options,
                              static_cast<ptrdiff_t>(stride)};
  uint8_t** table = nullptr;
  status = Decode(c, arguments, &table);
  if (status == kCodecRestartOutOfSequence && (c->CodecFlags2 & kFlag2TolerateCorruptData)) status = 1;
  RestoreCallerBytes(c, arguments.data, arguments.dataSize);
  CodecFree(table);
  FreeCodecContext(c);
  FreeRawBlock(c);
  return status > 0 ? kCodecImageComplete : status;
}

void SetDecoderOutputOrder(CodecContext* context) {
  context->CodecFlags2 &= ~(kFlag2OrderA | kFlag2OrderB);
  if (context->ComponentCount != 4) return;
  if (context->CodecFlags & kFlagAdobeSegment) {
    context->CodecFlags2 |= context->AdobeTransform == 0 ? kFlag2OrderA : kFlag2OrderB;
  } else if ((context->CodecFlags & kFlagPadBandColumns) && context->SamplingLayoutIndex == kLayoutFourComponent) {
    context->CodecFlags2 |= kFlag2OrderA;
  }
}

CodecStatus SetupMemoryDecompress(CodecContext* context, uint8_t* data, int32_t formatCode, uint32_t dataSize,
                                  int32_t /*ignored*/, int32_t rowCount, void* containerHeader) {
  if (data == nullptr || dataSize > static_cast<uint32_t>(INT_MAX)) return kCodecBadArgument;
  return Setup(context, data, formatCode, dataSize, rowCount, containerHeader);
}

CodecStatus ReadDecoderHeaders(CodecContext* context) {
  CodecContext* c = context;
  if (c->CodecState != kCodecIdle) return kCodecWrongState;
  if (c->SourceCallback == nullptr) return kCodecNoStreamCallback;
  c->Stream.WindowPosition = 0;
  c->Stream.WindowLength = 0;
  c->Stream.WindowRemaining = 0;
  c->ReadAhead = kInputReadAhead;
  for (int32_t i = 0; i < 4; ++i) {
    c->QuantTableRef[i] = c->QuantTables[i].Values;
    c->DCTableRef[i] = reinterpret_cast<const uint8_t*>(&c->DCTableSpecs[i]);
    c->ACTableRef[i] = reinterpret_cast<const uint8_t*>(&c->ACTableSpecs[i]);
  }
  CodecStatus status;
  if (c->OutputKind == 1) {
    status = ReadJPEGHeaders(c);
  } else if (c->OutputKind == 0) {
    status = ReadContainerHeader(c);
  } else {
    return kCodecNotRecognised;
  }
  SetDecoderOutputOrder(c);
  return status;
}

void InitDecoderCriticalSection(_RTL_CRITICAL_SECTION* section) { InitializeCriticalSection(section); }
void DeleteDecoderCriticalSection(_RTL_CRITICAL_SECTION* section) { DeleteCriticalSection(section); }
