// The CodecContext: every piece of state of one image's compression or
// decompression, and the operations that allocate it, fill its defaults,
// resolve its geometry, share identical tables and free what it holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "codec/codec_status.h"
#include "codec/context_records.h"
#include "codec/sampling_layouts.h"

struct CodecContext;

// Lends the next output window (see codec/output_stream.h for the contract).
typedef CodecStatus (*DestinationCallbackProc)(CodecContext* context, uint8_t** window,
                                               uint64_t position, int32_t* count, int32_t mode);
// Lends the next input window; `end` is set with a window that holds the last bytes.
typedef CodecStatus (*SourceCallbackProc)(CodecContext* context, uint8_t** window,
                                          uint64_t position, int32_t* count, int32_t* end);
// Called by the header reader after every segment with its payload.
typedef CodecStatus (*MarkerCallbackProc)(CodecContext* context, int32_t marker,
                                          int32_t length, uint8_t* payload);
// Supplies an APPn payload as a heap block (CodecAlloc) that the writer frees;
// length 0 means no segment.
typedef CodecStatus (*APPnCallbackProc)(CodecContext* context, int32_t marker,
                                        int32_t* length, uint8_t** data);

// The decoder's thread objects (its worker pool, task cache and region list).
class CJPEGThreadPool;
class CTaskFreeList;
class DecodedRegionList;
struct _RTL_CRITICAL_SECTION;

// CodecFlags bits.
enum : uint32_t {
  kFlagProgressive = 0x4,
  kFlagAdobeSegment = 0x10,         // decoder: an Adobe APP14 segment was read
  kFlagAltColourTransform = 0x20,
  kFlagContainerEOI = 0x40,
  kFlagExif = 0x100,
  kFlagLossless = 0x800,
  kFlagSingleStream = 0x1000,       // one entropy-coded stream across all bands
  kFlagPlainConverters = 0x2000,
  kFlagUntransformedRGB = 0x8000,
  kFlagFieldPolarity = 0x180000,    // both bits: both fields in one image
  kFlagAVI1Fields = 0x200000,
  kFlagNoDHT = 0x400000,            // the standard tables are implied
  kFlagPadBandColumns = 0x4000000,  // the last band column of a row is coded to the band's full width
  kFlag12BitIn16 = 0x8000000,
  kFlagAnnexKQuant = 0x20000000,
  kFlagNITF = 0x80000000u,
};

// CodecFlags2 bits.
enum : uint32_t {
  kFlag2StatisticsPass = 0x4,
  kFlag2Default = 0x10,
  kFlag2OrderA = 0x40,              // component order of four-component output
  kFlag2OrderB = 0x80,
  kFlag2RegionList = 0x1000,
  kFlag2ResyncRestart = 0x2000,
  kFlag2DecoderThreads = 0x4000,
};

// CodecState values.
enum : int32_t {
  kCodecIdle = 0,
  kCodecCompressing = 1,
};

// ResolveLayout / SetupComponentGeometry direction.
enum : int32_t {
  kDirectionEncode = 1,
  kDirectionDecode = 2,
};

constexpr int32_t kPaddedBlockCount = 32;
constexpr int32_t kPaddedBlockBytes = 128;
// Room for the blocks of the largest MCU (64 blocks) as 32-bit samples.
constexpr int32_t kBlockAreaBytes = 64 * kBlockCoefficients * 4;
constexpr int32_t kSegmentScratchBytes = 320;
constexpr int32_t kDecoderWorkBufferBytes = 65536;
constexpr int32_t kPixelLimit = 0x7FFFFFF;
constexpr uint64_t kNoPosition = ~0ull;  // "all ones": none / continue

struct CodecContext {
  // 1. Image and coding settings.
  int32_t Width;
  int32_t Height;            // in field mode the height of one field
  int32_t BandWidth;         // INT_MAX = the whole width
  int32_t BandHeight;
  int32_t Precision;
  int32_t SampleBits;
  uint32_t CodecFlags;
  uint32_t CodecFlags2;

  // 2. Per component (ComponentInfo is the view of entry i across the arrays).
  // VSampling follows HSampling directly: the pair is the eight factor words.
  int32_t HSampling[4];
  int32_t VSampling[4];
  const int32_t* QuantTableRef[4];   // null = the layout's default
  const uint8_t* DCTableRef[4];      // HuffmanTableSpec bytes; null = default
  const uint8_t* ACTableRef[4];

  // 3. Density.
  int32_t DensityUnit;       // 0 none, 1 dots per inch, 2 dots per centimetre
  int32_t XDensity;
  int32_t YDensity;

  // 4. Input pixel description; ExtraBits follows ComponentBits directly:
  // the pair is the eight component-bit words.
  int32_t ComponentBits[4];
  int32_t ExtraBits[4];

  // 5. Caller buffer limits.
  int32_t BufferWidth;
  int32_t BufferHeight;
  int32_t BufferBytes;

  // 6. Format selection.
  int32_t PixelFormatIndex;
  int32_t QualityFactor;     // 1..255; 0 requests lossless coding
  int32_t OutputPixelCode;
  int32_t ComponentCount;

  // 7. Decoder pass and region settings.
  int32_t PassStart;
  int32_t DecodeRegion[4];   // left, top, right, bottom
  int32_t DecoderPassWords[3];
  int32_t OutputThisPass;
  int32_t ScanDisplayRequest;
  int32_t MarkerSearchLimit;
  int32_t ContainerOption;

  // 8. Stream layout settings.
  int32_t FieldMode;
  int32_t ScanCountRequest;
  int32_t DecoderOutputWords[2];
  int32_t RowCount;
  int32_t BandCount;
  uint64_t* BandSizes;       // CodecAlloc'd, one per band
  uint64_t* BandOffsets;
  int32_t BandIndex;
  union {
    uint64_t BytesWritten;   // encoder: bytes of the current band
    uint64_t InputBudget;    // decoder: bytes the input may still hand out
  };
  int32_t BandsRemaining;
  int32_t ThreadedDecoderWord;
  int32_t OutputKind;        // 1 interchange stream, 0 the codec's container
  int32_t FieldSize;
  int32_t FieldDataSize;
  void* ContainerHeaderBlock;
  uint16_t ContainerFieldFlags;
  int32_t SamplingLayoutIndex;

  // 9. Entropy coder state.
  BitWriter Writer;
  BitReader Reader;
  void* CodeListBlock;       // CodecAlloc'd
  CodeListPair* CodeList;    // its 32-byte-aligned start

  // 10. The unaligned allocation that holds this record.
  void* RawBlock;

  // 11.
  int32_t SIMDLevel;

  // 12. Heap buffers (CodecAlloc'd).
  void* LosslessRowBuffer;
  void* DecoderBuffers[2];

  // 13. Memory stream state.
  int32_t SourceSize;
  uint8_t* MemoryBuffer;
  uint64_t MemoryPosition;
  uint64_t PayloadRangeStart;   // kNoPosition = off
  uint64_t PayloadRangeLength;  // kNoPosition = to the end of the stream
  uint64_t SourceSizeLimit;

  // 14. Segment reading and writing.
  int32_t SegmentLength;
  uint8_t SegmentScratch[kSegmentScratchBytes];  // [0] is the marker prefix 0xFF
  uint8_t JFIFHeaderBody[14];
  uint8_t JFXXHeader[8];
  int32_t HeaderComponentCount;
  int32_t QuantTableIds[4];
  int32_t DCTableIds[4];
  int32_t ACTableIds[4];
  int32_t ComponentIds[4];

  // 15. Stream offset of the AVI1 identifier; kNoPosition = none written.
  uint64_t AVI1SegmentOffset;

  // 16. Progressive coding state and the current scan header.
  int32_t MCUBlocks;
  int32_t MCUCoefficients;
  int32_t MCURowCoefficientBytes;
  MappedBuffer* CoefficientBuffer;
  uint64_t CoefficientPosition;
  int32_t EOBRun;
  int32_t DataEnded;
  int32_t NextScanRead;
  int32_t ScanComponentCount;
  int32_t ScanComponentIndex[4];
  int32_t ScanSs;
  int32_t ScanSe;
  int32_t ScanAh;
  int32_t ScanAl;

  // 17. Geometry working copies (SetupComponentGeometry).
  int32_t PixelFormatWork;
  int32_t LayoutWork;
  int32_t PixelCode;
  int32_t MCUWidth;
  int32_t MCUHeight;
  int32_t ScanComponents;
  int32_t MCULineBytes;
  int32_t BlocksPerMCU[4];

  // 18. Working tables per class: quantisation, DC, AC.
  TableSlotSet TableSlots[kTableClassCount];

  // 19. The 32 block buffers of group 28, set by the defaults.
  uint8_t* PaddedRowPointers[kPaddedBlockCount];

  // 20.
  int32_t DCPredictors[64];

  // 21. This context's copy of SamplingLayoutTable (custom factors go into its
  // spare slots), and its copy of the layout table sets' component counts, so
  // that a decoder with custom factors never writes the process-wide table.
  SamplingLayout LayoutCopy[kSamplingLayoutCount];
  int32_t LayoutComponentCounts[kSamplingLayoutCount];

  // 22. Band plan.
  int32_t ChunkBytes;
  int32_t BitsPerPixel;
  int32_t AlignedBandWidth;
  int32_t AlignedBandHeight;
  int32_t PaddedImageWidth;
  int32_t PaddedImageHeight;
  uint8_t* RowPointers[32];
  int32_t CodecState;        // 0 idle, 1 compressing, 2 and 3 decompressing
  int32_t ColumnStep;
  int32_t RegionWidthLeft;
  int32_t RegionRows;
  int32_t MCUSizeWidth;
  int32_t MCUSizeHeight;
  int32_t ChunkWidth;
  int32_t PixelLimit;
  int32_t RegionLeft;
  int32_t RegionTop;
  int32_t RegionRight;
  int32_t RegionBottom;
  int32_t BandLeft;
  int32_t BandTop;
  int32_t BandRight;
  int32_t BandBottom;
  int32_t BandKind;
  int32_t PlanBandWidth;
  int32_t PlanBandHeight;
  int32_t CurrentBandWidth;
  int32_t CurrentBandHeight;

  // 23. The byte stream over the callbacks.
  StreamWindow Stream;
  int32_t AdobeVersion;
  int32_t AdobeTransform;
  int32_t ScanHeaderWords[2];
  uint32_t ReadAhead;

  // 24. Scaled quantisation tables.
  QuantTable QuantTables[4];

  // 25. Table specs read by the decoder or built for an image.
  HuffmanTableSpec ACTableSpecs[4];
  DCHuffmanTableSpec DCTableSpecs[4];

  // 26. Scan script.
  ScanScript Scans;
  int32_t CurrentScan;

  // 27. Progressive refinement and optimised tables.
  int32_t* CorrectionBits;
  int32_t* CorrectionBitsEnd;
  HuffmanNode HuffmanWorkArea[kHuffmanWorkNodes];
  HuffmanStatistics Statistics;
  int32_t DecoderStatisticsWord;

  // 28. Block work areas.
  alignas(32) int32_t DCTOutputBlock[kBlockCoefficients];
  alignas(32) uint8_t BlockArea[kBlockAreaBytes];
  alignas(32) uint8_t PaddedBlocks[kPaddedBlockCount][kPaddedBlockBytes];

  // 29. Lossless coder state: the first sample of the previous row of each
  // component (the predictor of the next row's first sample).
  int32_t LosslessRowStart[3];

  // 30.
  uint64_t StreamStart;

  // 31. Memory destination bookkeeping.
  uint32_t MemoryCapacity;
  uint32_t MemoryHighWater;

  // 32.
  int32_t MCUsPerChunk;
  int32_t RowState;
  int32_t PredictorSeed;
  // The lossless decoder's place in the row: the column of the next sample
  // and the column after the samples of the current call.
  int32_t LosslessColumn;
  int32_t LosslessColumnEnd;
  uint8_t* DecoderWorkBuffer;  // kDecoderWorkBufferBytes, CodecAlloc'd

  // 33. Restart state (the decoder keeps its own counts in the same words).
  int32_t RestartInterval;
  union {
    int32_t NextRestartNumber;
    int32_t RestartMCUCount;
  };
  union {
    int32_t RestartCountdown;
    int32_t ScanRestartInterval;
  };
  int32_t ExpectedRestartIndex;
  int32_t FoundRestartIndex;
  int32_t ResumeMCU;
  int32_t PendingFillMCUs;
  int32_t AlternateRestartIndex;
  int32_t BuiltinQuantIndex;
  int32_t ChannelMapCount;
  int32_t ChannelMap[3];

  // 34.
  const char* UserCOMRecord;  // comment text written as a COM segment; null = none
  int32_t APPnEnable;

  // 35. Callbacks.
  SourceCallbackProc SourceCallback;
  MarkerCallbackProc MarkerCallback;
  DestinationCallbackProc DestinationCallback;
  APPnCallbackProc APPnCallback;

  // 36. Decoder threading; null until the decoder's start step creates them.
  int32_t DecoderFirstError;
  _RTL_CRITICAL_SECTION* DecoderErrorLock;
  CJPEGThreadPool* DecoderPool;
  CTaskFreeList* DecoderTaskFreeList;
  DecodedRegionList* DecoderRegionList;
  // Installed by the decoder's start step with the objects above: destroys
  // them (the codec library does not know their types). Null when none.
  void (*DecoderTeardown)(CodecContext* context);

  // 37. Decoder options that no entry sets.
  int32_t DecoderAlphaOutput;
  int32_t DecoderKeepComponents;

  // 38. The copy of CodecFlags that the decoder's start step takes for the
  // converters from blocks.
  uint32_t StartCodecFlags;

  // 39. Decoder header state (inline; nothing to free).
  // Per frame component and zigzag position, the successive-approximation
  // bit Al of the last scan that coded the coefficient; 0xFF = not coded yet.
  uint8_t CoefficientCoverage[4][64];
  // Segments left before a WANG stream's bands begin (0 = no WANG comment).
  int32_t WANGCountdown;

  // 40. Container reading: the tables of a container without DQT, and the
  // span of the caller's block that the payload transform has turned back
  // (length 0: none), which the decompress entry turns again before it returns.
  QuantTable ContainerQuantTables[3];
  uint64_t TransformedStart;
  uint64_t TransformedLength;

  // 41. The decoder's value tables of the DC and AC slots (TableSlots[1]
  // and [2]), one heap block each; freed with the table slots.
  int32_t* DecoderValueTables[2][kMaxComponents];
};

static_assert(offsetof(CodecContext, VSampling) == offsetof(CodecContext, HSampling) + 16,
              "the sampling factors are read as eight words");
static_assert(offsetof(CodecContext, ExtraBits) == offsetof(CodecContext, ComponentBits) + 16,
              "the component bits are read as eight words");

// --- Lifetime -------------------------------------------------------------

// A zeroed record at a 32-byte boundary inside one block 31 bytes larger;
// RawBlock keeps the block. Null when the heap is exhausted.
CodecContext* AllocCodecContext();
// Frees everything the context holds (not the record); 0. Safe to repeat.
CodecStatus FreeCodecContext(CodecContext* context);
// Frees the block that holds the record.
void FreeRawBlock(CodecContext* context);
// Frees the sources and derived tables of every TableSlotSet, each block once,
// and the decoder's value tables, and nulls every entry; SourceCount becomes 0.
void FreeTableSlots(CodecContext* context);
// Frees BandSizes and BandOffsets (BandIndex 0) and the table slots.
CodecStatus FreeBandAndTableSlots(CodecContext* context);

// --- Defaults -------------------------------------------------------------

// The defaults of a sampling layout; unknown layouts behave as layout 1.
void SetCodecDefaults(CodecContext* context, int32_t layout);
// The scalar settings of the defaults with layout 1, no tables copied; 0.
CodecStatus ResetCodecSettings(CodecContext* context);
void SetGrayDefaults(CodecContext* context);
// Points PaddedRowPointers at the 32 block buffers.
void SetPaddedRowPointers(CodecContext* context);

// --- Geometry -------------------------------------------------------------

// MCU size of the current sampling factors; -38, -48.
CodecStatus ComputeMCUSize(CodecContext* context, int32_t* width, int32_t* height);
// Finds the pixel format and layout for component bits (eight words: bits,
// then extra bits) and sampling factors (eight words: H, then V); -41, -48;
// the decoder direction answers -40 for a pixel code that the layout's
// converter from blocks does not write.
CodecStatus ResolveLayout(int32_t direction, CodecContext* context, int32_t* pixelFormat,
                          const int32_t* componentBits, int32_t* layout,
                          const int32_t* samplingFactors, int32_t* pixelCode,
                          int32_t componentCount, uint32_t flags);
// ResolveLayout, then the geometry working copies of group 17.
CodecStatus SetupComponentGeometry(CodecContext* context, int32_t* pixelFormat,
                                   const int32_t* componentBits, int32_t* layout,
                                   const int32_t* samplingFactors, int32_t* pixelLimit,
                                   int32_t pixelCodeRequest, int32_t componentCount,
                                   int32_t direction);

// --- Source tables ----------------------------------------------------------

// Bytes of a source table of the class: quantisation 256 or up to its first
// zero; DC and AC 16 + the symbols. -32, -50 (above 17 DC symbols), -51.
CodecStatus GetSourceTableSize(int32_t tableClass, const void* table, int32_t* size);
CodecStatus GetSourceTableSizeOf(const void* table, int32_t tableClass, int32_t* size);
// For each of *count sources, the index of the first component that holds the
// same table (by pointer, or by size and bytes); *count becomes the number of
// distinct tables.
CodecStatus AssignUniqueTables(int32_t* count, int32_t tableClass, const void* const* sources,
                               int32_t* indices);
CodecStatus AssignUniqueQuantTables(int32_t* count, const void* const* sources, int32_t* indices);
CodecStatus AssignUniqueDCTables(int32_t* count, const void* const* sources, int32_t* indices);
CodecStatus AssignUniqueACTables(int32_t* count, const void* const* sources, int32_t* indices);
// The same with a class check (-32 above 2).
CodecStatus AssignUniqueTablesChecked(int32_t tableClass, const void* const* sources,
                                      int32_t* count, int32_t* indices);
// 1 when the n bytes are equal, else 0.
int32_t BytesEqual(const void* a, const void* b, int32_t n);

// The reference arrays of a layout's LayoutTableSet; -38 outside 0..16.
CodecStatus GetLayoutTableRefs(int32_t layout, const int32_t* const** quantRefs,
                               const uint8_t* const** dcRefs, const uint8_t* const** acRefs);
CodecStatus GetAnnexKTableRefs(const int32_t* const** quantRefs, const uint8_t* const** dcRefs,
                               const uint8_t* const** acRefs);
// QuantTableRef 0..2 := the Annex K luminance, chrominance, chrominance bases.
CodecStatus UseAnnexKQuantTables(CodecContext* context);

// --- Bands ----------------------------------------------------------------

// BytesWritten := 0 and the band's start offset recorded in BandOffsets.
CodecStatus MarkBandStart(CodecContext* context);
