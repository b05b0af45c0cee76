#include "codec/codec_context.h"

#include <climits>
#include <cstring>

#include "codec/codec_heap.h"
#include "codec/coefficient_store.h"
#include "codec/from_blocks_choice.h"
#include "codec/output_stream.h"
#include "codec/standard_tables.h"

namespace {

constexpr int32_t kDefaultQualityFactor = 25;
constexpr int32_t kDefaultMarkerSearchLimit = 4000;

// Settings groups 1 to 8 and the callbacks: everything of the defaults that
// does not depend on the layout or copy a table.
void ApplyScalarDefaults(CodecContext* c) {
  c->Width = 0;
  c->Height = 0;
  c->BandWidth = INT_MAX;
  c->BandHeight = INT_MAX;
  c->Precision = 8;
  c->SampleBits = 0;
  c->CodecFlags = 0;
  c->CodecFlags2 = (c->CodecFlags2 & ~0xFu) | kFlag2Default;

  std::memset(c->HSampling, 0, sizeof c->HSampling);
  std::memset(c->VSampling, 0, sizeof c->VSampling);
  c->HSampling[0] = 1;
  c->VSampling[0] = 1;

  c->DensityUnit = 0;
  c->XDensity = 0;
  c->YDensity = 0;
  std::memset(c->ComponentBits, 0, sizeof c->ComponentBits);
  std::memset(c->ExtraBits, 0, sizeof c->ExtraBits);
  c->ComponentBits[0] = 8;
  c->BufferWidth = 0;
  c->BufferHeight = 0;
  c->BufferBytes = 0;
  c->PixelFormatIndex = 0;
  c->QualityFactor = kDefaultQualityFactor;
  c->OutputPixelCode = 0;
  c->ComponentCount = 1;

  c->PassStart = 1;
  c->DecodeRegion[0] = 0;
  c->DecodeRegion[1] = 0;
  c->DecodeRegion[2] = INT_MAX;
  c->DecodeRegion[3] = INT_MAX;
  std::memset(c->DecoderPassWords, 0, sizeof c->DecoderPassWords);
  c->OutputThisPass = 0;
  c->ScanDisplayRequest = 0;
  c->MarkerSearchLimit = kDefaultMarkerSearchLimit;
  c->ContainerOption = 1;

  c->FieldMode = 0;
  c->ScanCountRequest = 1;
  c->DecoderOutputWords[0] = 7;
  c->DecoderOutputWords[1] = 1;
  c->RowCount = 0;
  // Meant for a fresh or emptied context: the band tables are not freed here.
  c->BandCount = 0;
  c->BandSizes = nullptr;
  c->BandOffsets = nullptr;
  c->BandIndex = 0;
  c->BytesWritten = 0;
  c->BandsRemaining = 0;
  c->OutputKind = 0;
  c->FieldSize = 0;
  c->FieldDataSize = 0;
  c->ContainerHeaderBlock = nullptr;
  c->ContainerFieldFlags = 0;
  c->ThreadedDecoderWord = -1;
  c->UserCOMRecord = nullptr;

  c->SourceCallback = nullptr;
  c->MarkerCallback = nullptr;
  c->DestinationCallback = nullptr;
  c->APPnCallback = nullptr;
}

// Step 5 of the defaults: the pixel format and component count of a layout;
// returns the layout kept (layouts without a default set of their own fall
// back to 4:2:2).
int32_t ChooseLayoutDefaults(CodecContext* c, int32_t layout) {
  int32_t format = kPixelFormatBGR24;
  int32_t components = 3;
  int32_t kept = layout;
  switch (layout) {
    case 0: case 9: format = kPixelFormatGray8; components = 1; break;
    case 2: case 3: case 4: case 5: format = kPixelFormatBGR24; components = 3; break;
    case 6: case 12: format = kPixelFormatRGB24; components = 3; break;
    case 7: case 15: case 16: format = kPixelFormatFourChannel; components = 4; break;
    case 10: format = kPixelFormatGray12; components = 1; break;
    case 11: format = kPixelFormatGray16; components = 1; break;
    default: kept = kLayout422; break;  // 1, 8, 13, 14 and everything outside 0..16
  }
  c->SamplingLayoutIndex = kept;
  c->PixelFormatIndex = format;
  c->ComponentCount = components;
  return kept;
}

void ApplyLayoutFactors(CodecContext* c, const SamplingLayout& layout) {
  std::memcpy(c->HSampling, layout.HFactors, sizeof c->HSampling);
  std::memcpy(c->VSampling, layout.VFactors, sizeof c->VSampling);
  const InputPixelFormat& format = InputPixelFormatTable[c->PixelFormatIndex];
  std::memcpy(c->ComponentBits, format.Bits, sizeof c->ComponentBits);
  std::memcpy(c->ExtraBits, format.Extra, sizeof c->ExtraBits);
}

void ResetTableSlots(CodecContext* c) {
  static const int32_t kSizes[kTableClassCount] = {kQuantSourceBytes, kDCSourceBytes,
                                                   kACSourceBytes};
  for (int32_t k = 0; k < kTableClassCount; ++k) {
    std::memset(&c->TableSlots[k], 0, sizeof c->TableSlots[k]);
    c->TableSlots[k].TableSize = kSizes[k];
  }
}

template <typename T>
void FreeAndClear(T*& block) {
  CodecFree(block);
  block = nullptr;
}

// Stores custom factors into a spare layout slot of this context.
void StoreSpareLayout(CodecContext* c, int32_t slot, const int32_t* factors,
                      int32_t componentCount) {
  SamplingLayout& entry = c->LayoutCopy[slot];
  int32_t hmax = 0;
  int32_t vmax = 0;
  for (int32_t i = 0; i < 4; ++i) {
    entry.HFactors[i] = factors[i];
    entry.VFactors[i] = factors[4 + i];
    if (factors[i] > hmax) hmax = factors[i];
    if (factors[4 + i] > vmax) vmax = factors[4 + i];
  }
  entry.MCUWidth = 8 * hmax;
  entry.MCUHeight = 8 * vmax;
  entry.ComponentCount = componentCount;
  c->LayoutComponentCounts[slot] = componentCount;
}

int32_t FindLayout(const CodecContext* c, const int32_t* factors) {
  for (int32_t b = 0; b < kSamplingLayoutCount; ++b) {
    const SamplingLayout& entry = c->LayoutCopy[b];
    if (std::memcmp(entry.HFactors, factors, 4 * sizeof(int32_t)) == 0 &&
        std::memcmp(entry.VFactors, factors + 4, 4 * sizeof(int32_t)) == 0) {
      return b;
    }
  }
  return -1;
}

int32_t FindPixelFormat(const int32_t* componentBits) {
  for (int32_t f = 0; f < kInputPixelFormatCount; ++f) {
    const InputPixelFormat& format = InputPixelFormatTable[f];
    if (std::memcmp(format.Bits, componentBits, 4 * sizeof(int32_t)) == 0 &&
        std::memcmp(format.Extra, componentBits + 4, 4 * sizeof(int32_t)) == 0) {
      return f;
    }
  }
  return -1;
}

}  // namespace

// --- Lifetime ---------------------------------------------------------------

CodecContext* AllocCodecContext() {
  void* block = CodecAllocZeroed(1, sizeof(CodecContext) + 31);
  if (!block) return nullptr;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + 31) & ~uintptr_t{31};
  CodecContext* context = reinterpret_cast<CodecContext*>(aligned);
  context->RawBlock = block;
  return context;
}

void FreeRawBlock(CodecContext* context) {
  if (context) CodecFree(context->RawBlock);
}

void FreeTableSlots(CodecContext* context) {
  // Slots of one class share blocks (two derived entries per source may be one
  // table), so collect every pointer of every class and free each block once.
  // All four sources are looked at whatever SourceCount says: a derivation
  // that failed half way may have stored a copy without counting it.
  constexpr int32_t kPerSet = 4 + 8;
  void* seen[kTableClassCount * kPerSet];
  int32_t seenCount = 0;
  for (int32_t k = 0; k < kTableClassCount; ++k) {
    TableSlotSet& set = context->TableSlots[k];
    void** entries[kPerSet];
    for (int32_t i = 0; i < 4; ++i) entries[i] = &set.Sources[i];
    for (int32_t i = 0; i < 8; ++i) entries[4 + i] = &set.Derived[i];
    for (void** entry : entries) {
      void* block = *entry;
      *entry = nullptr;
      if (!block) continue;
      bool freed = false;
      for (int32_t s = 0; s < seenCount; ++s) freed = freed || seen[s] == block;
      if (freed) continue;
      seen[seenCount++] = block;
      CodecFree(block);
    }
    set.SourceCount = 0;
  }
  for (auto& perClass : context->DecoderValueTables) {
    for (int32_t*& table : perClass) FreeAndClear(table);
  }
}

CodecStatus FreeBandAndTableSlots(CodecContext* context) {
  FreeAndClear(context->BandSizes);
  FreeAndClear(context->BandOffsets);
  context->BandIndex = 0;
  FreeTableSlots(context);
  return kCodecOk;
}

CodecStatus FreeCodecContext(CodecContext* context) {
  if (!context) return kCodecOk;

  // The decoder's worker pool and its task cache go first: a queued or running
  // task reads the derived tables, the sources and the coefficient store, so
  // nothing of those may be freed while a worker can still run. The error
  // lock and the region list follow, as workers report through them.
  if (context->DecoderTeardown != nullptr) {
    context->DecoderTeardown(context);
    context->DecoderTeardown = nullptr;
  }

  FreeTableSlots(context);

  DestroyMappedBuffer(context->CoefficientBuffer);
  context->CoefficientBuffer = nullptr;

  FreeAndClear(context->CorrectionBits);
  context->CorrectionBitsEnd = nullptr;
  FreeAndClear(context->BandSizes);
  FreeAndClear(context->BandOffsets);
  context->BandIndex = 0;
  context->CodecState = kCodecIdle;

  FreeAndClear(context->LosslessRowBuffer);
  FreeAndClear(context->DecoderBuffers[0]);
  FreeAndClear(context->DecoderBuffers[1]);
  FreeAndClear(context->DecoderWorkBuffer);
  FreeAndClear(context->CodeListBlock);
  context->CodeList = nullptr;
  for (int32_t i = 0; i < 4; ++i) {
    FreeAndClear(context->Statistics.Arrays[i]);
    context->Statistics.InUse[i] = 0;
  }
  return kCodecOk;
}

// --- Defaults ---------------------------------------------------------------

void SetCodecDefaults(CodecContext* context, int32_t layout) {
  ApplyScalarDefaults(context);
  std::memcpy(context->LayoutCopy, SamplingLayoutTable, sizeof context->LayoutCopy);
  for (int32_t i = 0; i < kSamplingLayoutCount; ++i) {
    context->LayoutComponentCounts[i] = LayoutTableSets[i].ComponentCount;
  }
  ResetTableSlots(context);
  const int32_t kept = ChooseLayoutDefaults(context, layout);
  ApplyLayoutFactors(context, context->LayoutCopy[kept]);
  context->SegmentScratch[0] = 0xFF;
  SetPaddedRowPointers(context);
  context->CurrentScan = 0;
}

CodecStatus ResetCodecSettings(CodecContext* context) {
  ApplyScalarDefaults(context);
  ChooseLayoutDefaults(context, kLayout422);
  ApplyLayoutFactors(context, SamplingLayoutTable[kLayout422]);
  return kCodecOk;
}

void SetGrayDefaults(CodecContext* context) { SetCodecDefaults(context, kLayoutGray); }

void SetPaddedRowPointers(CodecContext* context) {
  for (int32_t i = 0; i < kPaddedBlockCount; ++i) {
    context->PaddedRowPointers[i] = context->PaddedBlocks[i];
  }
}

// --- Geometry ---------------------------------------------------------------

CodecStatus ComputeMCUSize(CodecContext* context, int32_t* width, int32_t* height) {
  if (context->CodecFlags & kFlagLossless) {
    *width = 1;
    *height = 1;
    return kCodecOk;
  }
  const int32_t layout = context->SamplingLayoutIndex;
  if (!IsValidLayoutIndex(layout)) return kCodecUnknownLayout;
  int32_t n = context->LayoutComponentCounts[layout];
  if (n > kMaxComponents) n = kMaxComponents;

  int32_t hmax = 0, vmax = 0, sum = 0, largest = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t h = context->HSampling[i];
    const int32_t v = context->VSampling[i];
    if (h < 1 || h > 4 || v < 1 || v > 4) return kCodecBadSampling;
    if (h > hmax) hmax = h;
    if (v > vmax) vmax = v;
    sum += h * v;
    if (h * v > largest) largest = h * v;
  }
  // One component must span the whole MCU, and an MCU holds at most 64 blocks.
  if (hmax * vmax != largest || sum > 64) return kCodecBadSampling;
  // The decoder's converters repeat each sample Hmax / H times across and
  // Vmax / V times down: a fraction would walk into another component's blocks.
  for (int32_t i = 0; i < n; ++i) {
    if (hmax % context->HSampling[i] != 0 || vmax % context->VSampling[i] != 0) return kCodecBadSampling;
  }
  *width = 8 * hmax;
  *height = 8 * vmax;
  return kCodecOk;
}

CodecStatus ResolveLayout(int32_t direction, CodecContext* context, int32_t* pixelFormat,
                          const int32_t* componentBits, int32_t* layout,
                          const int32_t* samplingFactors, int32_t* pixelCode,
                          int32_t componentCount, uint32_t flags) {
  const bool decoder = direction != kDirectionEncode;
  const bool wideOutput = context->DecoderKeepComponents || context->DecoderAlphaOutput;

  if (*pixelCode == 0) {
    if (componentCount < 3) {
      if (context->Precision == 12) {
        *pixelCode = (flags & kFlag12BitIn16) ? 2 : 11;
      } else {
        *pixelCode = context->Precision / 8;
      }
    } else {
      *pixelCode = wideOutput ? componentCount : 3;
    }
  }

  if (flags & kFlagLossless) {
    if (!decoder) return kCodecOk;
    if (context->DecoderAlphaOutput) {
      *pixelFormat = kPixelFormatFourChannel;
      *layout = kLayoutFourComponent;
    } else {
      switch (*pixelCode) {
        case 1: *pixelFormat = kPixelFormatGray8; *layout = kLayoutLosslessGray8; break;
        case 2: *pixelFormat = kPixelFormatGray16; *layout = kLayoutLosslessGray16; break;
        case 3: *pixelFormat = kPixelFormatRGB24; *layout = kLayoutLosslessThree; break;
        case 11: *pixelFormat = kPixelFormatGray12; *layout = kLayoutLosslessGray12; break;
        default: break;
      }
    }
    return kCodecOk;
  }

  if (!decoder) {
    // Packed YUV is chosen by the caller: its one 16-bit component matches
    // other formats too.
    if (*pixelFormat != kPixelFormatYUY2 && *pixelFormat != kPixelFormatUYVY) {
      const int32_t found = FindPixelFormat(componentBits);
      if (found < 0) return kCodecNoPixelFormat;
      *pixelFormat = found;
    }
  } else if (*pixelCode < 1 || *pixelCode > 11 || (*pixelCode >= 5 && *pixelCode <= 9)) {
    const bool chroma = samplingFactors[1] != 0;
    if (context->DecoderAlphaOutput) {
      *pixelCode = chroma ? 4 : 1;
    } else {
      *pixelCode = chroma ? 3 : 1;
    }
  }

  int32_t b = FindLayout(context, samplingFactors);
  if (b < 0) {
    if (!decoder) return kCodecBadSampling;
    b = componentCount == 4 ? kLayoutFourComponent : kLayoutRGB;
    StoreSpareLayout(context, b, samplingFactors, componentCount);
  }
  if (decoder && (flags & (kFlagUntransformedRGB | kFlagPlainConverters))) {
    b = (flags & kFlagUntransformedRGB) ? kLayoutRGB : kLayoutSpare;
    StoreSpareLayout(context, b, samplingFactors, componentCount);
  }
  *layout = b;
  if (!decoder) {
    if (*pixelFormat == kPixelFormatGray12) {
      *layout = kLayoutGray12;
    } else if (b == kLayout444 && (flags & kFlagUntransformedRGB)) {
      *layout = kLayoutRGB;
    }
    return kCodecOk;
  }
  if ((flags & kFlagNITF) && context->ChannelMapCount == 3 && componentCount >= 3) {
    context->CodecFlags |= kFlagUntransformedRGB;
    flags |= kFlagUntransformedRGB;
  }
  // A converter that cannot write the pixel code would write another format
  // into the caller's rows: refuse the code here, before any row is decoded.
  return DecoderPixelCodeFits(context, b, *pixelCode, flags) ? kCodecOk : kCodecBadPixelFormat;
}

CodecStatus SetupComponentGeometry(CodecContext* context, int32_t* pixelFormat,
                                   const int32_t* componentBits, int32_t* layout,
                                   const int32_t* samplingFactors, int32_t* pixelLimit,
                                   int32_t pixelCodeRequest, int32_t componentCount,
                                   int32_t direction) {
  int32_t code = pixelCodeRequest;
  CodecStatus status = ResolveLayout(direction, context, pixelFormat, componentBits, layout,
                                     samplingFactors, &code, componentCount,
                                     context->CodecFlags);
  if (status != kCodecOk) return status;

  // Both numbers index tables from here on.
  if (!IsValidLayoutIndex(*layout)) return kCodecUnknownLayout;
  if (direction == kDirectionEncode && !IsValidPixelFormatIndex(*pixelFormat)) {
    return kCodecBadPixelFormat;
  }
  context->LayoutWork = *layout;
  context->PixelFormatWork = *pixelFormat;

  if (direction == kDirectionEncode) {
    context->PixelCode = InputPixelFormatTable[context->PixelFormatWork].PixelCode;
    if ((context->CodecFlags2 & (kFlag2OrderA | kFlag2OrderB)) &&
        !context->DecoderKeepComponents) {
      context->PixelCode = 3;
    }
  } else {
    context->PixelCode = code;
  }

  const SamplingLayout& entry = context->LayoutCopy[context->LayoutWork];
  if (context->CodecFlags & kFlagLossless) {
    context->MCUWidth = context->MCUSizeWidth;
    context->MCUHeight = context->MCUSizeHeight;
  } else {
    context->MCUWidth = entry.MCUWidth;
    context->MCUHeight = entry.MCUHeight;
  }
  context->ScanComponents = entry.ComponentCount;

  switch (context->PixelCode) {
    case 10: context->MCULineBytes = context->MCUWidth / 2; break;
    case 11: context->MCULineBytes = context->MCUWidth * 3 / 2; break;
    default: context->MCULineBytes = context->MCUWidth * context->PixelCode; break;
  }

  const int32_t blocks = context->ScanComponents < kMaxComponents ? context->ScanComponents
                                                                  : kMaxComponents;
  for (int32_t i = 0; i < blocks; ++i) {
    context->BlocksPerMCU[i] = samplingFactors[i] * samplingFactors[4 + i];
  }
  *pixelLimit = kPixelLimit;
  return kCodecOk;
}

// --- Source tables ----------------------------------------------------------

CodecStatus GetSourceTableSize(int32_t tableClass, const void* table, int32_t* size) {
  if (tableClass < kTableClassQuant || tableClass > kTableClassAC) {
    return kCodecUnknownTableClass;
  }
  if (!table) return kCodecBadArgument;
  if (tableClass == kTableClassQuant) {
    // A zero base ends the table.
    const int32_t* bases = static_cast<const int32_t*>(table);
    int32_t entries = kBlockCoefficients;
    for (int32_t i = 0; i < kBlockCoefficients; ++i) {
      if (bases[i] == 0) {
        entries = i;
        break;
      }
    }
    *size = entries * 4;
    return kCodecOk;
  }
  const uint8_t* counts = static_cast<const uint8_t*>(table);
  int32_t symbols = 0;
  for (int32_t i = 0; i < 16; ++i) symbols += counts[i];
  if (tableClass == kTableClassDC) {
    // A DC source occupies 33 bytes: at most the 17 categories 0..16.
    if (symbols > kMaxDCSymbols) return kCodecBadDCTable;
  } else if (symbols > kMaxACSymbols) {
    return kCodecBadACTable;
  }
  *size = 16 + symbols;
  return kCodecOk;
}

CodecStatus GetSourceTableSizeOf(const void* table, int32_t tableClass, int32_t* size) {
  return GetSourceTableSize(tableClass, table, size);
}

int32_t BytesEqual(const void* a, const void* b, int32_t n) {
  if (n <= 0) return 1;
  return std::memcmp(a, b, static_cast<size_t>(n)) == 0 ? 1 : 0;
}

CodecStatus AssignUniqueTables(int32_t* count, int32_t tableClass, const void* const* sources,
                               int32_t* indices) {
  const int32_t n = *count;
  int32_t sizes[kMaxComponents];
  int32_t distinct = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t size = 0;
    const CodecStatus status = GetSourceTableSize(tableClass, sources[i], &size);
    if (status != kCodecOk) return status;
    if (i < kMaxComponents) sizes[i] = size;

    int32_t index = -1;
    for (int32_t j = 0; j < i && index < 0; ++j) {
      if (sources[j] == sources[i]) index = indices[j];
    }
    for (int32_t k = 0; k < i && index < 0; ++k) {
      if (indices[k] != k) continue;
      int32_t sizeK = 0;
      if (k < kMaxComponents) {
        sizeK = sizes[k];
      } else {
        GetSourceTableSize(tableClass, sources[k], &sizeK);
      }
      if (sizeK == size && BytesEqual(sources[k], sources[i], size)) index = k;
    }
    if (index < 0) {
      index = i;
      ++distinct;
    }
    indices[i] = index;
  }
  *count = distinct;
  return kCodecOk;
}

CodecStatus AssignUniqueQuantTables(int32_t* count, const void* const* sources, int32_t* indices) {
  return AssignUniqueTables(count, kTableClassQuant, sources, indices);
}
CodecStatus AssignUniqueDCTables(int32_t* count, const void* const* sources, int32_t* indices) {
  return AssignUniqueTables(count, kTableClassDC, sources, indices);
}
CodecStatus AssignUniqueACTables(int32_t* count, const void* const* sources, int32_t* indices) {
  return AssignUniqueTables(count, kTableClassAC, sources, indices);
}

CodecStatus AssignUniqueTablesChecked(int32_t tableClass, const void* const* sources,
                                      int32_t* count, int32_t* indices) {
  if (static_cast<uint32_t>(tableClass) > static_cast<uint32_t>(kTableClassAC)) {
    return kCodecUnknownTableClass;
  }
  return AssignUniqueTables(count, tableClass, sources, indices);
}

CodecStatus GetLayoutTableRefs(int32_t layout, const int32_t* const** quantRefs,
                               const uint8_t* const** dcRefs, const uint8_t* const** acRefs) {
  if (!IsValidLayoutIndex(layout)) return kCodecUnknownLayout;
  const LayoutTableSet& set = LayoutTableSets[layout];
  if (quantRefs) *quantRefs = set.QuantRefs;
  if (dcRefs) *dcRefs = set.DCRefs;
  if (acRefs) *acRefs = set.ACRefs;
  return kCodecOk;
}

CodecStatus GetAnnexKTableRefs(const int32_t* const** quantRefs, const uint8_t* const** dcRefs,
                               const uint8_t* const** acRefs) {
  return GetLayoutTableRefs(kLayoutAnnexK, quantRefs, dcRefs, acRefs);
}

CodecStatus UseAnnexKQuantTables(CodecContext* context) {
  const LayoutTableSet& set = LayoutTableSets[kLayoutAnnexK];
  for (int32_t i = 0; i < 3; ++i) context->QuantTableRef[i] = set.QuantRefs[i];
  return kCodecOk;
}

// --- Bands ------------------------------------------------------------------

CodecStatus MarkBandStart(CodecContext* context) {
  context->BytesWritten = 0;
  if (!context->BandOffsets) return kCodecOk;
  if (context->BandIndex < 0 || context->BandIndex >= context->BandCount) {
    return kCodecBadArgument;
  }
  const uint64_t position = GetOutputPosition(context);
  if (context->CodecFlags & kFlagSingleStream) {
    context->BandOffsets[context->BandIndex] = position;
  } else {
    context->BandOffsets[context->BandIndex] = context->StreamStart;
    context->BytesWritten = position - context->StreamStart;
  }
  return kCodecOk;
}
