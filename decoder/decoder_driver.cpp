#include "decoder/decoder_driver.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "codec/band_plan.h"
#include "codec/codec_heap.h"
#include "codec/kernels/convert_select.h"
#include "codec/lossless_coder.h"
#include "codec/kernels/derived_tables.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/sampling_layouts.h"
#include "decoder/bit_reader.h"
#include "decoder/block_decoder.h"
#include "decoder/container_reader.h"
#include "decoder/decoder_flags.h"
#include "decoder/decoder_tables.h"
#include "decoder/decompress_entry.h"
#include "decoder/header_reader.h"
#include "decoder/input_stream.h"
#include "decoder/kernels/crop_rows.h"
#include "decoder/kernels/from_blocks_select.h"
#include "decoder/kernels/idct.h"
#include "decoder/lossless_decoder.h"
#include "decoder/marker_reader.h"
#include "decoder/progressive_decoder.h"
#include "decoder/worker_pool.h"

namespace {

constexpr int32_t kNoBandBudget = 0x7FFFFFFF;
// Components of each InputPixelFormat index 0..11 whose bits make up a pixel.
constexpr int32_t kPixelFormatComponents[12] = {1, 3, 3, 3, 3, 4, 1, 1, 3, 1, 1, 0};
// Bytes of one block of samples: 32-bit and 16-bit.
constexpr int32_t kWideBlockBytes = 256;
constexpr int32_t kNarrowBlockBytes = 128;

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t CeilDiv(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) + b - 1) / b);
}

bool HasBandTables(const CodecContext* context) {
  return context->BandSizes != nullptr && context->BandOffsets != nullptr;
}

int32_t LayoutComponentCount(const CodecContext* context) {
  return IsValidLayoutIndex(context->SamplingLayoutIndex)
             ? context->LayoutComponentCounts[context->SamplingLayoutIndex]
             : 0;
}

// Bytes of n pixels of the working pixel code.
ptrdiff_t PixelBytes(const CodecContext* context, int32_t n) {
  switch (context->PixelCode) {
    case 11: return (3 * static_cast<ptrdiff_t>(n) + 1) / 2;
    case 10: return (static_cast<ptrdiff_t>(n) + 1) / 2;
    default: return static_cast<ptrdiff_t>(n) * context->PixelCode;
  }
}

// Components whose tables are equal share their group's first one.
CodecStatus ShareTables(int32_t tableClass, const void** refs, int32_t components, CodecStatus tooMany) {
  int32_t count = components;
  int32_t group[4] = {0, 1, 2, 3};
  const CodecStatus status =
      AssignUniqueTables(&count, tableClass, const_cast<const void* const*>(refs), group);
  if (status != kCodecOk) return status;
  if (count > 4) return tooMany;
  for (int32_t i = 0; i < components; ++i) refs[i] = refs[group[i]];
  return kCodecOk;
}

// The band at BandIndex becomes current: its bytes are the only ones the
// source serves, from its offset on.
CodecStatus EnterBand(CodecContext* context) {
  const uint64_t offset = context->BandOffsets[context->BandIndex];
  const uint64_t size = context->BandSizes[context->BandIndex];
  context->ReadAhead = size < kInputReadAhead ? static_cast<uint32_t>(size) : kInputReadAhead;
  context->SourceSizeLimit = offset + size;
  const StreamWindow& w = context->Stream;
  CodecStatus status = kCodecOk;
  if (w.WindowPosition + static_cast<uint64_t>(w.WindowLength) > offset + size) {
    status = FetchInputWindow(context, static_cast<int32_t>(context->ReadAhead), InputReadPosition(context));
    if (status != kCodecOk) return status;
  }
  status = SeekInput(context, 0, offset);
  if (status != kCodecOk) return status;
  context->InputBudget = size;
  context->BandsRemaining -= 1;
  context->BandIndex += 1;
  return StartScanDecoding(context);
}

bool PositionInsideBand(const CodecContext* c) {
  return c->BandLeft <= c->RegionLeft && c->BandTop <= c->RegionTop && c->RegionRight <= c->BandRight &&
         c->RegionBottom <= c->BandBottom;
}

}  // namespace

void NarrowSamples(void* blocks, int entries) { NarrowBlocksToInt16(blocks, entries); }

bool SequentialDataEnded(const CodecContext* context) {
  const BitReader& r = context->Reader;
  // Past its valid bits the reader takes no more bytes until a marker or a
  // restart resync resumes it: without either the data has ended for this
  // scan, whatever the window, or every MCU left would decode zero bits.
  const bool stuck = !r.markerSeen && context->ScanRestartInterval == 0;
  return r.validBits < 0 && (r.endOfData == kInputLastWindow || stuck);
}

CodecStatus RestartFailure(CodecContext* context, CodecStatus status, int32_t resume, bool fromBlock) {
  const bool tolerant = (context->CodecFlags2 & kFlag2TolerateCorruptData) != 0;
  if (fromBlock) {
    if (status == kCodecBadHuffmanCode && (context->ScanRestartInterval != 0 || tolerant)) {
      context->FoundRestartIndex = -1;
      context->ResumeMCU = resume + 1;
      return kCodecRestartOutOfSequence;
    }
    return status;
  }
  if (status == kCodecRestartOutOfSequence) {
    context->ResumeMCU = resume;
    return status;
  }
  if (!tolerant) return status;
  context->ResumeMCU = resume;
  if (context->RestartInterval == 0) {
    context->RestartMCUCount = 0;
    context->FoundRestartIndex = -1;
  }
  return kCodecRestartOutOfSequence;
}

bool MCUIsWritten(const CodecContext* context, const int32_t rect[4], int32_t m) {
  const int32_t mcuLeft = m * context->MCUWidth;
  return Max(rect[kRectLeft], mcuLeft) < Min(rect[kRectRight], mcuLeft + context->MCUWidth) &&
         rect[kRectTop] < rect[kRectBottom];
}

void InverseTransformBlock(const CodecContext* context, const int16_t* coefficients, uint8_t* out,
                           const DerivedQuantTableDecoder* quant) {
  if (context->Precision == 12) {
    InverseDCT12(coefficients, reinterpret_cast<int32_t*>(out), quant);
  } else if (context->SIMDLevel >= 2) {
    InverseDCTSSE(coefficients, reinterpret_cast<int16_t*>(out), quant);
  } else if (context->SIMDLevel == 1) {
    InverseDCTMMX(coefficients, reinterpret_cast<int16_t*>(out), quant);
  } else {
    InverseDCT(coefficients, reinterpret_cast<int32_t*>(out), quant);
  }
}

int32_t BlockSampleBytes(const CodecContext* context) {
  return context->Precision == 12 || context->SIMDLevel == 0 ? kWideBlockBytes : kNarrowBlockBytes;
}

void WriteMCU(CodecContext* context, FromBlocksConverter converter, int32_t mode, const int32_t rect[4],
              uint8_t* const* rows, int32_t m) {
  WriteMCUSamples(context, converter, mode, rect, rows, m, context->BlockArea, context->PaddedRowPointers);
}

void WriteMCUSamples(const CodecContext* context, FromBlocksConverter converter, int32_t mode, const int32_t rect[4],
                     uint8_t* const* rows, int32_t m, uint8_t* blocks, uint8_t* const* workRows) {
  const CodecContext* c = context;
  const int32_t mcuLeft = m * c->MCUWidth;
  const int32_t left = Max(rect[kRectLeft], mcuLeft);
  const int32_t right = Min(rect[kRectRight], mcuLeft + c->MCUWidth);
  const int32_t rowCount = rect[kRectBottom] - rect[kRectTop];
  const bool direct = left == mcuLeft && right == mcuLeft + c->MCUWidth && rect[kRectTop] == 0 &&
                      rect[kRectBottom] == c->MCUHeight;
  const int entries = c->MCUBlocks * 64;
  if (mode & kBlockFormatWiden) WidenSamples(blocks, entries);
  if (mode & kBlockFormatNarrow) NarrowSamples(blocks, entries);
  uint8_t* mcuRows[32];
  for (int32_t i = 0; i < rowCount && i < 32; ++i) mcuRows[i] = rows[i] + PixelBytes(c, left - rect[kRectLeft]);
  if (direct) {
    converter(c, blocks, mcuRows);
  } else {
    converter(c, blocks, workRows);
    const int32_t part[4] = {left - mcuLeft, rect[kRectTop], right - mcuLeft, rect[kRectBottom]};
    CopyCroppedRows(c, mcuRows, workRows, part);
  }
}

CodecStatus BitsPerPixelForLayout(int32_t pixelFormat, const int32_t* componentBits, int32_t* bits,
                                  int32_t pixelCode) {
  if (pixelCode == 11) {
    *bits = 12;
    return kCodecOk;
  }
  if (pixelCode >= 1 && pixelCode <= 4) {
    *bits = 8 * pixelCode;
    return kCodecOk;
  }
  if (static_cast<uint32_t>(pixelFormat) > 11u) return kCodecBadPixelFormat;
  int32_t sum = 0;
  for (int32_t i = 0; i < kPixelFormatComponents[pixelFormat]; ++i) sum += componentBits[i] + componentBits[4 + i];
  if (sum == 0) return kCodecNoPixelFormat;
  *bits = sum;
  return kCodecOk;
}

void ResetDCPredictors(CodecContext* context) {
  const bool lossless = (context->CodecFlags & kFlagLossless) != 0;
  const int32_t seed = lossless && context->SampleBits > 0 ? 1 << (context->SampleBits - 1) : 0;
  for (int32_t& p : context->DCPredictors) p = seed;
  context->PredictorSeed = seed;
}

CodecStatus StartScanDecoding(CodecContext* context) {
  CodecStatus status = RefillInputWindow(context);
  if (status != kCodecOk) return status;
  status = ResumeBitReader(context);
  if (status != kCodecOk) return status;
  ResetDCPredictors(context);
  context->ScanRestartInterval = context->RestartInterval;
  context->AlternateRestartIndex = context->ExpectedRestartIndex;
  context->ExpectedRestartIndex = 0;
  context->RestartMCUCount = 0;
  context->NextScanRead = 0;
  context->RowState = kRowStateFirstRow | kRowStateRowStart;
  return kCodecOk;
}

CodecStatus PrepareDecoderTables(CodecContext* context) {
  int32_t pixelFormat = context->PixelFormatIndex;
  int32_t layout = context->SamplingLayoutIndex;
  int32_t scratch = 0;
  CodecStatus status = SetupComponentGeometry(context, &pixelFormat, context->ComponentBits, &layout,
                                              context->HSampling, &scratch, context->OutputPixelCode,
                                              context->ComponentCount, kDirectionDecode);
  if (status != kCodecOk) return status;
  if (scratch == 0) return kCodecGeometryFailed;
  if ((context->CodecFlags & kFlagLossless) == 0) {
    status = DeriveComponentTables(context, kDirectionDecode, kTableClassQuant);
    if (status != kCodecOk) return status;
  }
  status = DeriveDecoderHuffmanTables(context);
  if (status != kCodecOk) return status;
  context->StartCodecFlags = context->CodecFlags;
  context->CoefficientBuffer = nullptr;
  context->CorrectionBits = nullptr;
  int32_t blocks = 0;
  for (int32_t i = 0; i < context->ScanComponents && i < 4; ++i) blocks += context->BlocksPerMCU[i];
  context->MCUBlocks = blocks;
  context->MCUCoefficients = blocks * 64;
  context->MCURowCoefficientBytes = CeilDiv(context->Width, context->MCUWidth) * blocks * 128;
  return kCodecOk;
}

CodecStatus StartDecompress(CodecContext* context) {
  CodecContext* c = context;
  if (c->CodecState != kCodecIdle) return kCodecWrongState;
  FreeBandTables(c);
  for (int32_t i = 0; i < 4; ++i) {
    c->QuantTableRef[i] = c->QuantTables[i].Values;
    c->DCTableRef[i] = reinterpret_cast<const uint8_t*>(&c->DCTableSpecs[i]);
    c->ACTableRef[i] = reinterpret_cast<const uint8_t*>(&c->ACTableSpecs[i]);
  }
  if (c->SourceCallback == nullptr) return kCodecNoStreamCallback;
  c->Stream.WindowPosition = 0;
  c->Stream.WindowLength = 0;
  c->Stream.WindowRemaining = 0;
  c->ReadAhead = kInputReadAhead;

  CodecStatus status;
  if (c->OutputKind == 1) {
    status = ReadJPEGHeaders(c);
  } else if (c->OutputKind == 0) {
    status = (c->CodecFlags & (kFlagAnnexKQuant | kFlagAVI1Fields)) != 0 ? ReadContainerHeaderFromMemory(c)
                                                                          : ReadContainerHeader(c);
  } else {
    return kCodecNotRecognised;
  }
  if (status != kCodecOk) return status;
  // A lossless image gathered over several scans needs a sample store the
  // lossless decoders do not have: refused before a row is written.
  if ((c->CodecFlags & kFlagLossless) != 0 && c->ScanComponentCount != c->ComponentCount) return kCodecNotRecognised;

  if (HasBandTables(c)) {
    c->BandsRemaining = CeilDiv(c->Height, c->BandHeight) * CeilDiv(c->Width, c->BandWidth) - 1;
    c->InputBudget = c->BandSizes[c->BandIndex];
    c->BandIndex += 1;
  } else {
    c->InputBudget = kNoBandBudget;
  }

  status = ResolveLayout(kDirectionDecode, c, &c->PixelFormatIndex, c->ComponentBits, &c->SamplingLayoutIndex,
                         c->HSampling, &c->OutputPixelCode, c->ComponentCount, c->CodecFlags);
  if (status != kCodecOk) return status;
  status = ComputeMCUSize(c, &c->MCUSizeWidth, &c->MCUSizeHeight);
  if (status != kCodecOk) return status;
  if (c->OutputPixelCode == 10) {
    c->BitsPerPixel = 4;
  } else {
    status = BitsPerPixelForLayout(c->PixelFormatIndex, c->ComponentBits, &c->BitsPerPixel, c->OutputPixelCode);
    if (status != kCodecOk) return status;
  }

  int32_t pixelFormat = c->PixelFormatIndex;
  int32_t layout = c->SamplingLayoutIndex;
  int32_t limit = 0;
  status = SetupComponentGeometry(c, &pixelFormat, c->ComponentBits, &layout, c->HSampling, &limit,
                                  c->OutputPixelCode, c->ComponentCount, kDirectionDecode);
  if (status != kCodecOk) return status;
  if (limit == 0) return kCodecGeometryFailed;
  // In MCU columns, kept a whole number of MCUs below INT_MAX.
  const int64_t widened = static_cast<int64_t>(limit) * c->MCUSizeWidth;
  const int64_t ceiling = static_cast<int64_t>(INT_MAX / c->MCUSizeWidth) * c->MCUSizeWidth;
  c->PixelLimit = static_cast<int32_t>(widened < ceiling ? widened : ceiling);
  status = PlanBands(c);
  if (status != kCodecOk) return status;
  c->MCUsPerChunk = c->ChunkWidth / c->MCUSizeWidth;
  if ((c->CodecFlags & kFlagLossless) != 0) {
    status = CheckLosslessLayout(c);
    if (status != kCodecOk) return status;
  }

  const int32_t components = LayoutComponentCount(c);
  for (int32_t i = 0; i < components; ++i) {
    if (c->QuantTableRef[i] == nullptr) return kCodecNoQuantTable;
    if (c->DCTableRef[i] == nullptr) return kCodecBadDCTable;
    if (c->ACTableRef[i] == nullptr) return kCodecBadACTable;
  }
  status = ShareTables(kTableClassQuant, reinterpret_cast<const void**>(c->QuantTableRef), components,
                       kCodecNoQuantTable);
  if (status == kCodecOk)
    status = ShareTables(kTableClassDC, reinterpret_cast<const void**>(c->DCTableRef), components,
                         kCodecTooManyDCTables);
  if (status == kCodecOk)
    status = ShareTables(kTableClassAC, reinterpret_cast<const void**>(c->ACTableRef), components,
                         kCodecTooManyACTables);
  if (status != kCodecOk) return status;
  for (int32_t i = components; i < 4; ++i) {
    c->QuantTableRef[i] = nullptr;
    c->DCTableRef[i] = c->ACTableRef[i] = nullptr;
  }

  status = PrepareDecoderTables(c);
  if (status != kCodecOk) return status;
  status = StartScanDecoding(c);
  if (status != kCodecOk) return status;

  int32_t* region = c->DecodeRegion;
  if (region[kRectLeft] < 0 || region[kRectTop] < 0 || region[kRectLeft] >= c->Width ||
      region[kRectTop] >= c->Height || (static_cast<int64_t>(region[kRectLeft]) * c->BitsPerPixel) % 8 != 0)
    return kCodecBadDecodeRegion;
  region[kRectRight] = Min(region[kRectRight], c->Width);
  region[kRectBottom] = Min(region[kRectBottom], c->Height);

  status = StartDecoderThreads(c);
  if (status != kCodecOk) return status;

  if ((c->CodecFlags & kFlagLossless) != 0) {
    status = AllocLosslessRowBuffers(c);
    if (status != kCodecOk) return status;
  }

  // Progressive: the store is made at the first pass (DecodeScansProgressive).
  c->CoefficientPosition = 0;
  c->EOBRun = 0;

  if (!(LayoutComponentCount(c) == 3 && (c->CodecFlags & (kFlagPlainConverters | kFlagUntransformedRGB)) == 0))
    c->CodecFlags &= ~kFlagAltColourTransform;
  if ((c->CodecFlags & kFlagNITF) != 0 && c->ChannelMapCount == 3) {
    bool outside = false;
    for (int32_t i = 0; i < 3; ++i) outside = outside || c->ChannelMap[i] >= c->ComponentCount || c->ChannelMap[i] < 0;
    if (outside) {
      for (int32_t i = 0; i < 3; ++i) c->ChannelMap[i] = i;
    }
  }
  SetDecoderOutputOrder(c);
  c->CodecState = kCodecDecoding;
  c->DataEnded = 0;
  c->NextScanRead = 0;
  c->PassStart = 1;
  return kCodecOk;
}

CodecStatus ProcessRestartAndMarkers(CodecContext* context, int32_t atRowStart) {
  CodecContext* c = context;
  BitReader& r = c->Reader;
  const int32_t interval = c->ScanRestartInterval;
  const bool lossless = (c->CodecFlags & kFlagLossless) != 0;
  if (!r.markerSeen) {
    // Fill bytes before a marker: a code never starts with 16 one bits.
    while (!r.markerSeen && !lossless && (r.bitBuffer >> 16) == 0xFFFF) {
      const CodecStatus status = FillBitReader(c);
      if (status != kCodecOk) return status;
    }
    if (!r.markerSeen && interval != 0 && c->RestartMCUCount != 0 && c->RestartMCUCount % interval == 0) {
      // A restart marker is due and was not seen.
      const uint64_t remembered = ReadPosition(c);
      c->FoundRestartIndex = -1;
      const CodecStatus status = ResyncToMarker(c);
      if (status != kCodecOk) return status;
      if (!r.markerSeen) {
        if ((c->CodecFlags2 & kFlag2ResyncRestart) == 0) {
          c->RestartMCUCount = interval;
          return kCodecRestartOutOfSequence;
        }
        // Go on as if the marker had been there.
        const CodecStatus back = SeekAndRefill(c, remembered);
        if (back != kCodecOk) return back;
        c->RestartMCUCount = 0;
        c->DataEnded = 0;
        return kCodecOk;
      }
    }
  }
  if (r.markerSeen) {
    // No marker is due before the scan's first unit, even when its data is
    // so short that the reader already stopped at the marker after it.
    const bool due = interval != 0 && c->RestartMCUCount != 0 && c->RestartMCUCount % interval == 0;
    bool read = r.validBits <= 0 || due;
    if (!read && interval == 0 && r.validBits <= 7) {
      const uint32_t ones = r.validBits > 0 ? (1u << r.validBits) - 1 : 0;
      const bool padding = r.validBits > 0 && (r.bitBuffer >> (32 - r.validBits)) == ones;
      read = atRowStart != 0 || padding;
    }
    if (read) {
      int32_t marker = 0;
      int32_t tables = 0;
      CodecStatus status = ReadMarkers(c, &marker, due ? 1 : 0, &tables);
      // The data ending among the markers is the end of the image, no error.
      if (status == kCodecEndOfData && c->DataEnded) return kCodecOk;
      if (status != kCodecOk) return status;
      if (c->DataEnded) return kCodecOk;
      status = ResumeBitReader(c);
      if (status != kCodecOk) return status;
      ResetDCPredictors(c);
    }
  }
  // Without an interval the count only grows: it stops short of overflowing
  // (a lossless image counts every pixel).
  if (interval == 0) {
    if (c->RestartMCUCount < INT_MAX) c->RestartMCUCount += 1;
    return kCodecOk;
  }
  c->RestartMCUCount += 1;
  if (c->RestartMCUCount > interval) c->RestartMCUCount -= interval;
  return kCodecOk;
}

CodecStatus DecodeMCURowBaseline(CodecContext* context, const int32_t rect[4], uint8_t* const* rows) {
  CodecContext* c = context;
  const int32_t mode = BlockFormatMode(c);
  FromBlocksConverter converter = nullptr;
  SelectFromBlocksConverter(c, &converter, mode & kBlockFormat16BitConverter);
  if (converter == nullptr) return kCodecBadPixelFormat;

  int32_t m = 0;
  if (c->PendingFillMCUs != 0) {
    m = c->ResumeMCU + c->PendingFillMCUs;
    int32_t rowDone = 0;
    const CodecStatus status = FillUndecodedMCURows(c, rows, rect, &rowDone);
    if (status != kCodecOk) return status;
  }
  if (m >= c->MCUsPerChunk) return kCodecOk;

  const bool twelveBit = c->Precision == 12;
  const int32_t blockBytes = BlockSampleBytes(c);
  alignas(16) int16_t coefficients[64];
  for (; m < c->MCUsPerChunk; ++m) {
    const bool written = MCUIsWritten(c, rect, m);

    if (SequentialDataEnded(c)) {
      c->DataEnded = 1;
      return kCodecOk;
    }
    CodecStatus status = ProcessRestartAndMarkers(c, m == 0 ? 1 : 0);
    if (status != kCodecOk) return RestartFailure(c, status, m, false);
    if (c->DataEnded) return kCodecOk;
    c->PassStart = 0;

    uint8_t* out = c->BlockArea;
    for (int32_t k = 0; k < c->ScanComponentCount; ++k) {
      const int32_t component = c->ScanComponentIndex[k];
      const SequentialBlockTables tables = SequentialBlockTablesOf(c, component);
      const auto* quant = static_cast<const DerivedQuantTableDecoder*>(DerivedDecodeTable(c, kTableClassQuant, component));
      int32_t* predictor = &c->DCPredictors[component];
      for (int32_t b = 0; b < c->BlocksPerMCU[component]; ++b, out += blockBytes) {
        ClearCoefficientBlock(coefficients);
        status = DecodeSequentialBlock(c, coefficients, predictor, tables, twelveBit);
        if (status != kCodecOk) return RestartFailure(c, status, m, true);
        if (twelveBit || written) InverseTransformBlock(c, coefficients, out, quant);
      }
    }
    if (written) WriteMCU(c, converter, mode, rect, rows, m);
  }
  return kCodecOk;
}

CodecStatus DecompressBand(CodecContext* context, uint8_t* const* rows) {
  CodecContext* c = context;
  const int32_t* region = c->DecodeRegion;
  const int32_t y0 = c->RegionTop;
  const int32_t y1 = c->RegionBottom;
  for (int64_t x = c->RegionLeft; x < c->RegionRight; x += c->ChunkWidth) {
    const int32_t chunkX = static_cast<int32_t>(x);
    const int32_t chunkRight = static_cast<int32_t>(x + c->ChunkWidth < INT_MAX ? x + c->ChunkWidth : INT_MAX);
    const int32_t left = Max(region[kRectLeft], chunkX);
    const int32_t top = Max(region[kRectTop], y0);
    const int32_t right = Min(region[kRectRight], chunkRight);
    const int32_t bottom = Min(region[kRectBottom], y1);
    int32_t rect[4] = {1, 0, 0, 0};
    if (left < right && top < bottom) {
      const ptrdiff_t offset =
          left > c->BandLeft ? static_cast<ptrdiff_t>(static_cast<int64_t>(left - c->BandLeft) * c->BitsPerPixel / 8)
                             : 0;
      for (int32_t row = top; row < bottom; ++row) c->RowPointers[row - top] = rows[row] + offset;
      rect[kRectLeft] = left - chunkX;
      rect[kRectTop] = top - y0;
      rect[kRectRight] = right - chunkX;
      rect[kRectBottom] = bottom - y0;
    }
    CodecStatus status;
    if ((c->CodecFlags & kFlagLossless) != 0) {
      status = DecodeLosslessChunk(c, chunkX, rect, c->RowPointers);
    } else if ((c->CodecFlags & kFlagProgressive) != 0) {
      status = c->CodecState == kCodecOutputPass ? OutputProgressiveRows(c, rect, c->RowPointers, 0, 0)
                                                 : DecodeScansProgressive(c, rect, c->RowPointers);
    } else if (c->DecoderPool != nullptr) {
      status = QueueIDCTAndConvertTask(c, y0, chunkX, rect, c->RowPointers);
    } else {
      status = DecodeMCURowBaseline(c, rect, c->RowPointers);
    }
    if (status != kCodecOk) return status;
    if (c->DataEnded || c->NextScanRead) return kCodecOk;
  }
  return kCodecOk;
}

int32_t BandMissesRegion(const CodecContext* context) {
  const CodecContext* c = context;
  const int64_t x = c->BandLeft;
  const int64_t y = c->BandTop;
  const int32_t* region = c->DecodeRegion;
  const bool overlaps = region[kRectLeft] <= x + c->PlanBandWidth && region[kRectTop] <= y + c->PlanBandHeight &&
                        region[kRectRight] > x && region[kRectBottom] > y;
  return overlaps ? 0 : 1;
}

CodecStatus SkipBandsToRegion(CodecContext* context) {
  CodecContext* c = context;
  const int32_t* region = c->DecodeRegion;
  const int64_t bandWidth = c->BandWidth > 0 ? c->BandWidth : 1;
  const int64_t bandHeight = c->BandHeight > 0 ? c->BandHeight : 1;
  int64_t x = c->BandLeft;
  int64_t y = c->BandTop;
  int64_t skipped = 0;
  bool movedDown = false;
  while (y + bandHeight <= region[kRectTop]) {
    skipped += (c->Width - x + bandWidth - 1) / bandWidth;
    x = 0;
    y = (y / bandHeight + 1) * bandHeight;
    movedDown = true;
  }
  if (movedDown) {
    c->RegionLeft = 0;
    c->RegionTop = static_cast<int32_t>(y);
    c->RegionRight = c->ColumnStep;
    c->RegionBottom = static_cast<int32_t>(y + c->MCUSizeHeight);
  }
  if (x + bandWidth <= region[kRectLeft]) {
    const int64_t n = (region[kRectLeft] - x) / bandWidth;
    skipped += n;
    x += n * bandWidth;
    c->RegionLeft = static_cast<int32_t>(x);
    c->RegionRight = static_cast<int32_t>(c->RegionRight + n * bandWidth);
  }
  const int64_t planned = c->PlanBandWidth > 0 ? c->PlanBandWidth : 1;
  c->BandLeft = static_cast<int32_t>(x / planned * planned);
  c->BandTop = static_cast<int32_t>(y);
  c->BandRight = static_cast<int32_t>(c->BandLeft + planned);
  c->BandBottom = static_cast<int32_t>(y + c->PlanBandHeight);
  if (skipped > c->BandsRemaining) return kCodecRegionPastLastBand;
  if (!HasBandTables(c)) return kCodecNoCoefficientStore;
  if (skipped == 0) return kCodecOk;
  c->BandIndex += static_cast<int32_t>(skipped) - 1;
  c->BandsRemaining -= static_cast<int32_t>(skipped) - 1;
  return EnterBand(c);
}

namespace {

CodecStatus DecompressRowsOfPlan(CodecContext* context, uint8_t* const* rows, int32_t rect[4]) {
  CodecContext* c = context;
  if (c->CodecState != kCodecDecoding && c->CodecState != kCodecOutputPass) {
    rect[kRectLeft] = 1;
    rect[kRectRight] = 0;
    return kCodecOk;
  }
  const int32_t* region = c->DecodeRegion;
  const bool progressive = (c->CodecFlags & kFlagProgressive) != 0;
  for (;;) {
    if (c->BandLeft == 0 && c->BandTop == 0) {
      if (progressive && c->CodecState == kCodecDecoding) {
        c->PassStart = 1;
        c->OutputThisPass = c->ScanDisplayRequest;
      } else {
        c->OutputThisPass = 1;
        c->PassStart = 0;
      }
    }
    rect[kRectLeft] = Max(c->BandLeft, region[kRectLeft]);
    rect[kRectTop] = Max(c->BandTop, region[kRectTop]);
    rect[kRectRight] = Min(c->BandRight, region[kRectRight]);
    rect[kRectBottom] = Min(c->BandBottom, region[kRectBottom]);
    const bool wrote = rect[kRectLeft] < rect[kRectRight] && rect[kRectTop] < rect[kRectBottom];
    if (!wrote && !progressive) {
      if (c->BandTop >= region[kRectBottom]) {
        // Nothing further is wanted.
        c->CodecState = kCodecIdle;
        rect[kRectLeft] = 1;
        rect[kRectRight] = 0;
        return kCodecOk;
      }
      if (BandMissesRegion(c)) {
        const CodecStatus status = SkipBandsToRegion(c);
        if (status != kCodecOk) {
          c->CodecState = kCodecIdle;
          return status;
        }
        continue;
      }
    }
    for (;;) {
      CodecStatus status = DecompressBand(c, rows);
      if (status != kCodecOk) {
        if (status != kCodecRestartOutOfSequence) c->CodecState = kCodecIdle;
        return status;
      }
      int32_t next = NextBand(c);
      if ((c->DataEnded || c->NextScanRead) &&
          !(((c->CodecFlags & kFlagPadBandColumns) != 0 && c->BandCount != 1) ||
            (c->RegionTop > c->MCUSizeHeight && progressive && c->OutputThisPass &&
             c->CodecState == kCodecOutputPass) ||
            c->PendingFillMCUs != 0))
        next = kNextStepImageDone;
      if (next == kNextStepNewBand) {
        if (!HasBandTables(c) || c->BandIndex >= c->BandCount) {
          c->CodecState = kCodecIdle;
          return kCodecNoCoefficientStore;
        }
        status = EnterBand(c);
        if (status != kCodecOk) {
          c->CodecState = kCodecIdle;
          return status;
        }
      } else if (next == kNextStepImageDone && progressive && c->CodecState == kCodecDecoding) {
        // A scan pass is finished: the next scan's pass, or the output pass.
        int32_t complete = 0;
        status = EndProgressiveScanPass(c, rect[kRectBottom], &complete);
        if (status != kCodecOk) {
          c->CodecState = kCodecIdle;
          return status;
        }
        if (complete && c->PassStart) {
          rect[kRectLeft] = 1;
          rect[kRectRight] = 0;
        }
        return kCodecOk;
      } else if (next == kNextStepImageDone) {
        EndDecoderWork(c);
        c->CodecState = kCodecIdle;
        if (!wrote) {
          rect[kRectLeft] = 1;
          rect[kRectRight] = 0;
        }
        return kCodecOk;
      }
      if (PositionInsideBand(c)) continue;
      SetBandBounds(c);
      if (wrote) return kCodecOk;
      break;
    }
  }
}

}  // namespace

CodecStatus DecompressRows(CodecContext* context, uint8_t* const* rows, int32_t rect[4]) {
  const CodecStatus status = DecompressRowsOfPlan(context, rows, rect);
  // Rows are reported written, or the decode ends, only once the tasks that
  // write them have run.
  const CodecStatus tasks = FinishQueuedTasks(context);
  if (status != kCodecOk || tasks == kCodecOk) return status;
  context->CodecState = kCodecIdle;
  return tasks;
}

// --- The fill pattern --------------------------------------------------------

void FillAlternatingRuns(uint8_t* destination, int32_t count, int32_t length, uint8_t value) {
  for (int32_t i = 0; i < count; ++i, destination += length) {
    std::memset(destination, value, static_cast<size_t>(length));
    value = static_cast<uint8_t>(~value);
  }
}

void FillMCURuns(const CodecContext* context, uint8_t* const* rows, int64_t offset, int32_t mcus, int32_t rowCount) {
  int32_t run = 0;
  switch (context->PixelCode) {
    case 3: run = 12; break;
    case 2: run = 8; break;
    case 1: run = 4; break;
    case 11: run = 6; break;
    default: return;
  }
  const int32_t runs = context->MCUWidth / 4 * mcus;
  uint8_t value = 0xFF;
  const int32_t grouped = rowCount / 4 * 4;
  for (int32_t i = 0; i < rowCount; ++i) {
    if (i < grouped) {
      if (i > 0 && i % 4 == 0) value = static_cast<uint8_t>(~value);
    } else if (i > 0) {
      value = static_cast<uint8_t>(~value);
    }
    FillAlternatingRuns(rows[i] + offset, runs, run, value);
  }
}

CodecStatus FillUndecodedMCURows(CodecContext* context, uint8_t* const* rows, const int32_t rect[4],
                                 int32_t* rowDone) {
  CodecContext* c = context;
  const int32_t a = c->ResumeMCU;
  const int32_t b = c->PendingFillMCUs;
  const int32_t n = CeilDiv(c->Width, c->MCUSizeWidth);
  int32_t count;
  if (a + b >= n) {
    count = n - a;
    c->ResumeMCU = 0;
    c->PendingFillMCUs = a + b - n;
    *rowDone = 1;
  } else {
    count = b;
    c->ResumeMCU = a + b;
    c->PendingFillMCUs = 0;
    *rowDone = 0;
  }
  const int32_t rowCount = rect[kRectBottom] - rect[kRectTop];
  if (rowCount > 0 && count > 0)
    FillMCURuns(c, rows, static_cast<int64_t>(a) * c->MCULineBytes, count, rowCount);
  return kCodecOk;
}

// --- Operations nothing calls -------------------------------------------------

void* ClearDuplicateEntries(void** entries, int32_t count) {
  if (count <= 0) return nullptr;
  void* first = entries[0];
  for (int32_t i = 1; i < count; ++i) {
    if (entries[i] == first) entries[i] = nullptr;
  }
  return first;
}

CodecStatus ReleaseDerivedTables(CodecContext* context) {
  FreeTableSlots(context);
  return kCodecOk;
}

CodecStatus RewindResumeMCU(CodecContext* context, int32_t* rows) {
  const int32_t perRow = CeilDiv(context->Width, context->MCUSizeWidth > 0 ? context->MCUSizeWidth : 1);
  int32_t added = 0;
  context->ResumeMCU -= context->RestartMCUCount;
  while (context->ResumeMCU < 0 && perRow > 0) {
    context->ResumeMCU += perRow;
    ++added;
  }
  *rows = added;
  return kCodecOk;
}
