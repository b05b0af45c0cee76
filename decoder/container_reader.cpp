#include "decoder/container_reader.h"

#include <windows.h>

#include <cstring>

#include "codec/codec_heap.h"
#include "codec/encoder_driver.h"
#include "codec/kernels/quant_tables.h"
#include "codec/memory_destination.h"
#include "codec/sampling_layouts.h"
#include "decoder/builtin_tables.h"
#include "decoder/decoder_flags.h"
#include "decoder/header_reader.h"
#include "decoder/input_stream.h"
#include "decoder/memory_source.h"
#include "decoder/segment_reader.h"

namespace {

// CodecFlags 0x1000000: the info record announces a field record in the data.
constexpr uint32_t kFlagFieldRecordInData = 0x1000000;
constexpr int32_t kThumbnailMarker = 256;
constexpr uint8_t kVariantLengthOnly = 0x10;
constexpr uint8_t kVariantFieldRecord = 0x20;

uint32_t LE16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t LE32(const uint8_t* p) { return LE16(p) | LE16(p + 2) << 16; }

// Layout, pixel format and components of an image type (bits 4 to 6); -9.
CodecStatus ApplyImageType(CodecContext* c, uint8_t type) {
  int32_t layout, format, components;
  switch (type & 0x70) {
    case kContainerType422: layout = kLayout422; format = kPixelFormatBGR24; components = 3; break;
    case kContainerType420: layout = kLayout420; format = kPixelFormatBGR24; components = 3; break;
    case kContainerType444: layout = kLayout444; format = kPixelFormatBGR24; components = 3; break;
    case kContainerTypeGray: layout = kLayoutGray; format = kPixelFormatGray8; components = 1; break;
    default: return kCodecNotRecognised;
  }
  c->SamplingLayoutIndex = layout;
  c->PixelFormatIndex = format;
  c->ComponentCount = components;
  const SamplingLayout& entry = c->LayoutCopy[layout];
  const InputPixelFormat& pixel = InputPixelFormatTable[format];
  for (int32_t i = 0; i < 4; ++i) {
    c->HSampling[i] = entry.HFactors[i];
    c->VSampling[i] = entry.VFactors[i];
    c->ComponentBits[i] = pixel.Bits[i];
    c->ExtraBits[i] = pixel.Extra[i];
  }
  // The entropy-coded data that follows a header without tables is one
  // interleaved 8-bit scan of every component.
  c->Precision = 8;
  c->SampleBits = 8;
  c->ScanComponentCount = components;
  for (int32_t i = 0; i < 4; ++i) c->ScanComponentIndex[i] = i;
  c->ScanSs = 0;
  c->ScanSe = 63;
  c->ScanAh = c->ScanAl = 0;
  return kCodecOk;
}

// Turns the payload range back before anything reads it. Over the memory
// source the whole range of the caller's block is turned at once (`end` is
// where the range stops) and recorded; otherwise the current window.
void TurnPayloadBack(CodecContext* c, uint64_t end) {
  if (c->SourceCallback != MemorySourceCallback) {
    ApplyPayloadTransformToWindow(c);
    return;
  }
  const uint64_t size = c->SourceSize > 0 ? static_cast<uint64_t>(c->SourceSize) : 0;
  if (end > size) end = size;
  const uint64_t start = c->PayloadRangeStart;
  if (start >= end) return;
  ApplyPayloadTransform(c->MemoryBuffer + start, static_cast<uint32_t>(end - start), start, start, end - start);
  c->TransformedStart = start;
  c->TransformedLength = end - start;
}

}  // namespace

CodecStatus ScaleContainerQuantTables(CodecContext* context) {
  const int32_t* const* quant = nullptr;
  const uint8_t* const* dc = nullptr;
  const uint8_t* const* ac = nullptr;
  const CodecStatus status = GetAnnexKTableRefs(&quant, &dc, &ac);
  if (status != kCodecOk) return status;
  const bool scale = context->QualityFactor >= 1 && context->QualityFactor <= 255;
  for (int32_t i = 0; i < 3; ++i) {
    context->QuantTableRef[i] = context->ContainerQuantTables[i].Values;
    if (scale) ScaleQuantTable(quant[i], context->QualityFactor, &context->ContainerQuantTables[i]);
    context->DCTableRef[i] = dc[i];
    context->ACTableRef[i] = ac[i];
  }
  return kCodecOk;
}

CodecStatus ThumbnailBlockSize(const uint8_t* header, uint32_t* size) {
  const uint32_t bits = header[2];
  *size = (bits / 8) * header[0] * header[1] + 3 + (bits == 8 ? kContainerPaletteBytes : 0);
  return kCodecOk;
}

CodecStatus ReadContainerThumbnail(CodecContext* context, uint32_t* accumulated) {
  context->CodecFlags |= kFlagThumbnail;
  uint8_t header[3];
  CodecStatus status = ReadInputBytes(context, header, 3);
  if (status != kCodecOk) return status;
  uint32_t size = 0;
  ThumbnailBlockSize(header, &size);
  if (accumulated != nullptr) *accumulated += size;
  if (context->MarkerCallback == nullptr) return SkipInput(context, static_cast<int64_t>(size) - 3);
  uint8_t* block = static_cast<uint8_t*>(CodecAlloc(size));
  if (block == nullptr) return kCodecOutOfMemory;
  std::memcpy(block, header, 3);
  status = ReadInputBytes(context, block + 3, size - 3);
  if (status == kCodecOk) status = context->MarkerCallback(context, kThumbnailMarker, static_cast<int32_t>(size), block);
  CodecFree(block);
  return status;
}

CodecStatus ReadContainerHeader(CodecContext* context) {
  CodecContext* c = context;
  uint8_t h[kExtendedContainerHeaderBytes];
  CodecStatus status = ReadInputBytes(c, h, kContainerHeaderBytes);
  if (status != kCodecOk) return status;
  const bool extended = std::memcmp(h, kContainerMagicExtended, 4) == 0;
  if (!extended && std::memcmp(h, kContainerMagicBasic, 4) != 0) return kCodecNotRecognised;
  uint32_t headerSize = kContainerHeaderBytes;
  if (extended) {
    status = ReadInputBytes(c, h + kContainerHeaderBytes, kExtendedContainerHeaderBytes - kContainerHeaderBytes);
    if (status != kCodecOk) return status;
    headerSize = kExtendedContainerHeaderBytes;
  }
  status = ApplyImageType(c, h[6]);
  if (status != kCodecOk) return status;
  if (h[20] == 1) return kCodecNotRecognised;
  c->Width = static_cast<int32_t>(LE16(h + 16));
  const int32_t height = static_cast<int32_t>(LE16(h + 18));
  c->Height = height;
  c->QualityFactor = static_cast<int32_t>(LE16(h + 22));
  c->OutputKind = 0;
  ScaleContainerQuantTables(c);

  if (h[5] & kContainerFlagThumbnail) {
    status = ReadContainerThumbnail(c, &headerSize);
    if (status != kCodecOk) return status;
  }
  if (h[5] & kContainerFlagPalette) {
    status = SkipInput(c, kContainerPaletteBytes);
    if (status != kCodecOk) return status;
    headerSize += kContainerPaletteBytes;
  }
  c->ContainerOption = (h[21] & 0x20) ? 1 : 4;
  const uint32_t option = LE16(h + 12);
  if (option >= 1 && option <= 8) c->ContainerOption = static_cast<int32_t>(option);

  if (h[6] & kContainerTypeFields) {
    c->FieldMode = 1;
    if (extended) {
      c->RowCount = height;
      c->Height = (height + 1) / 2;
    } else {
      c->RowCount = 2 * height;
    }
  } else {
    c->RowCount = c->Height;
  }

  const bool rangeWasOff = c->PayloadRangeStart == kNoPosition;
  const uint32_t options = extended ? LE32(h + 24) : 0;
  if (extended) {
    c->PayloadRangeStart = LE32(h + 34);
    c->PayloadRangeLength = kNoPosition;
    c->CodecFlags |= kFlagContainerEOI;
    if (options & kContainerOptionProgressive) c->CodecFlags |= kFlagProgressive;
  } else if (rangeWasOff) {
    c->PayloadRangeStart = headerSize;
    c->PayloadRangeLength = kNoPosition;
  }
  if (rangeWasOff) TurnPayloadBack(c, kNoPosition);

  if (extended && (options & kContainerOptionTables)) {
    // The Annex K Huffman tables stay in force unless a DHT follows.
    status = LoadBuiltinHuffmanTables(c);
    if (status == kCodecOk) status = ReadTablesOnly(c);
    if (status != kCodecOk) return status;
  }
  if (h[7] | h[8]) {
    if (LE16(h + 7) != 0 && LE16(h + 9) != 0) {
      c->DensityUnit = 1;
      c->XDensity = static_cast<int32_t>(LE16(h + 7));
      c->YDensity = static_cast<int32_t>(LE16(h + 9));
    }
  }
  return CheckScanTables(c);
}

CodecStatus ReadContainerHeaderFromMemory(CodecContext* context) {
  CodecContext* c = context;
  const uint8_t* record = static_cast<const uint8_t*>(c->ContainerHeaderBlock);
  if (record == nullptr || LE32(record) < static_cast<uint32_t>(kContainerInfoBytes)) return kCodecNotRecognised;
  const uint8_t variant = record[17];
  if (variant > kVariantFieldRecord) return kCodecNotRecognised;
  // The record's 32-bit sizes must be ones a frame can have: the driver
  // sizes its rows and buffers from them in 32 bits.
  const uint32_t width = LE32(record + 4), rows = LE32(record + 8);
  if (width == 0 || width > static_cast<uint32_t>(kMaxFrameDimension) || rows == 0 ||
      rows > static_cast<uint32_t>(kMaxFrameDimension))
    return kCodecNotRecognised;

  uint8_t length[4];
  CodecStatus status = ReadInputBytes(c, length, 4);
  if (status != kCodecOk) return status;
  // L comes from the data and L bytes are turned in place: it must lie
  // inside the caller's block and hold what the variant reads.
  const uint64_t total = LE32(length);
  const uint64_t dataSize = c->SourceSize > 0 ? static_cast<uint64_t>(c->SourceSize) : 0;
  const uint64_t least = variant == kVariantLengthOnly ? 4 : 8;
  if (total < least || total > dataSize) return kCodecWindowEmpty;
  c->SourceSize = static_cast<int32_t>(total);
  c->PayloadRangeLength = total - 4;
  if (IsBadReadPtr(c->MemoryBuffer, static_cast<UINT_PTR>(total))) return kCodecWindowEmpty;

  uint8_t type = record[16];
  int32_t factor = static_cast<int32_t>(LE16(record + 14));
  uint8_t fieldFlags = 0;
  if (variant == kVariantFieldRecord) {
    c->CodecFlags |= kFlagFieldRecordInData;
    uint8_t field[4];
    status = ReadInputBytes(c, field, 4);
    if (status != kCodecOk) return status;
    fieldFlags = field[0];
    type = field[1];
    factor = static_cast<int32_t>(LE16(field + 2));
    c->PayloadRangeLength -= 4;
  }
  // The entropy-coded data follows the length (variant 0x10) or 8 bytes; the
  // source serves the field data alone, and the window lent so far may reach past L.
  const uint64_t dataStart = variant == kVariantLengthOnly ? 4 : 8;
  c->SourceSizeLimit = total;
  status = FetchInputWindow(c, static_cast<int32_t>(c->ReadAhead), dataStart);
  if (status != kCodecOk) return status;
  c->ContainerFieldFlags = fieldFlags;
  c->QualityFactor = factor;
  status = ApplyImageType(c, type);
  if (status != kCodecOk) return status;
  if (fieldFlags & kContainerFieldFirst) c->CodecFlags |= kFlagFirstField;
  if (fieldFlags & kContainerFieldSecond) c->CodecFlags |= kFlagSecondField;
  c->CodecFlags |= kFlagAVI1Fields;
  c->FieldSize = c->FieldDataSize = static_cast<int32_t>(total);
  c->OutputKind = 0;

  if (c->PayloadRangeStart == kNoPosition) {
    // The range ends at L for every variant.
    c->PayloadRangeStart = dataStart;
    c->PayloadRangeLength = total - c->PayloadRangeStart;
    TurnPayloadBack(c, total);
  }
  ScaleContainerQuantTables(c);
  c->Width = static_cast<int32_t>(width);
  c->RowCount = static_cast<int32_t>(rows);
  c->FieldMode = (type & kContainerTypeFields) ? 1 : 0;
  c->Height = c->RowCount;
  if (c->FieldMode) c->Height = (c->CodecFlags & kFlagSecondField) ? c->RowCount / 2 : (c->RowCount + 1) / 2;
  return CheckScanTables(c);
}
