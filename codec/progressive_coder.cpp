#include "codec/progressive_coder.h"

#include <cstring>

#include "codec/bit_writer.h"
#include "codec/block_coder.h"
#include "codec/coefficient_store.h"
#include "codec/huffman_optimize.h"
#include "codec/mcu_transform.h"

using block_coder_detail::CodeValue;
using block_coder_detail::CodedValue;
using block_coder_detail::kSymbolZRL;

namespace {

// Where the coders' output goes: the bit writer, or the symbol counts.
struct WritingSink {
  CodecContext* context;
  static constexpr bool kCounting = false;

  // A Huffman symbol with `extraBits` low bits of `extra` after its code.
  CodecStatus Symbol(const HuffmanEncodeTable* table, HuffmanNode*, int32_t symbol, uint32_t extra,
                     int32_t extraBits, CodecStatus missing) {
    const HuffmanCode code = table->Codes[symbol];
    // Extra bits without their symbol's code would be read as codes.
    if (code.Length == 0) return missing;
    return PutBitsChecked(context, (static_cast<uint32_t>(code.Code) << extraBits) | extra, code.Length + extraBits);
  }
  CodecStatus Bits(uint32_t value, int32_t n) { return n > 0 ? PutBitsChecked(context, value, n) : kCodecOk; }
};

struct CountingSink {
  static constexpr bool kCounting = true;

  CodecStatus Symbol(const HuffmanEncodeTable*, HuffmanNode* statistics, int32_t symbol, uint32_t, int32_t,
                     CodecStatus) {
    CountHuffmanSymbol(statistics, symbol);
    return kCodecOk;
  }
  CodecStatus Bits(uint32_t, int32_t) { return kCodecOk; }
};

HuffmanNode* StatisticsFor(CodecContext* context, int32_t tableClass, int32_t chrominance) {
  return context->Statistics.Arrays[StatisticsArrayOf(tableClass, chrominance ? 1 : 0)];
}

const HuffmanEncodeTable* EncodeTableOf(const CodecContext* context, int32_t tableClass, int32_t component) {
  const TableSlotSet& set = context->TableSlots[tableClass];
  return static_cast<const HuffmanEncodeTable*>(set.Derived[2 * set.ComponentSlot[component]]);
}

// A counting pass counts into the statistics of the table class; a writing
// pass needs the table. `code` takes the sink and the statistics (none when
// writing).
template <class Code>
CodecStatus CountOrWrite(CodecContext* context, const ScanSpec* scan, int32_t tableClass, int32_t chrominance,
                         const HuffmanEncodeTable* table, Code code) {
  if (scan->GatherStatistics) {
    HuffmanNode* statistics = StatisticsFor(context, tableClass, chrominance);
    if (statistics == nullptr) return kCodecBadArgument;
    CountingSink sink;
    return code(sink, statistics);
  }
  if (table == nullptr) return kCodecBadArgument;
  WritingSink sink{context};
  return code(sink, nullptr);
}

int32_t Chrominance(int32_t component) { return component == 1 || component == 2 ? 1 : 0; }

// Correction bits from..to, packed into words for the bit writer.
template <class Sink>
CodecStatus PutCorrectionBits(Sink& sink, const int32_t* from, const int32_t* to) {
  if (Sink::kCounting) return kCodecOk;
  while (from < to) {
    uint32_t word = 0;
    int32_t n = 0;
    for (; n < 24 && from < to; ++n) word = (word << 1) | static_cast<uint32_t>(*from++ & 1);
    const CodecStatus status = sink.Bits(word, n);
    if (status != kCodecOk) return status;
  }
  return kCodecOk;
}

template <class Sink>
CodecStatus PutEOBRun(CodecContext* context, Sink& sink, const HuffmanEncodeTable* ac, HuffmanNode* statistics) {
  const int32_t run = context->EOBRun;
  if (run <= 0) return kCodecOk;
  const int32_t n = EOBRunCategory(run);
  const CodecStatus status =
      sink.Symbol(ac, statistics, n << 4, static_cast<uint32_t>(run) & ((1u << n) - 1), n, kCodecBadACTable);
  if (status != kCodecOk) return status;
  context->EOBRun = 0;
  return kCodecOk;
}

template <class Sink>
CodecStatus DCFirst(Sink& sink, const int16_t* block, int32_t* predictor, const HuffmanEncodeTable* dc,
                    HuffmanNode* statistics, const ScanSpec& scan) {
  const int32_t value = block[0] >> scan.Al;  // arithmetic: the point transform of a signed value
  const CodedValue d = CodeValue<true>(value - *predictor);
  const CodecStatus status = sink.Symbol(dc, statistics, d.category, d.bits, d.extra, kCodecBadDCTable);
  if (status != kCodecOk) return status;
  *predictor = value;
  return kCodecOk;
}

template <class Sink>
CodecStatus ACFirst(CodecContext* context, Sink& sink, const int16_t* block, const HuffmanEncodeTable* ac,
                    HuffmanNode* statistics, const ScanSpec& scan) {
  int32_t run = 0;
  CodecStatus status;
  for (int32_t k = scan.Ss > 1 ? scan.Ss : 1; k <= scan.Se; ++k) {
    const int32_t c = block[k];
    const uint32_t t = static_cast<uint32_t>(c < 0 ? -c : c) >> scan.Al;
    if (t == 0) {
      ++run;
      continue;
    }
    status = PutEOBRun(context, sink, ac, statistics);
    if (status != kCodecOk) return status;
    for (; run > 15; run -= 16) {
      status = sink.Symbol(ac, statistics, kSymbolZRL, 0, 0, kCodecBadACTable);
      if (status != kCodecOk) return status;
    }
    // No AC symbol has category 16 (a magnitude of 32768).
    const int32_t category = MagnitudeCategory(t);
    if (category > 15) return kCodecBadACTable;
    const uint32_t bits = (c < 0 ? ~t : t) & ((1u << category) - 1);
    status = sink.Symbol(ac, statistics, (run << 4) + category, bits, category, kCodecBadACTable);
    if (status != kCodecOk) return status;
    run = 0;
  }
  if (run > 0 && ++context->EOBRun == kMaxEOBRun) {
    status = PutEOBRun(context, sink, ac, statistics);
    if (status != kCodecOk) return status;
  }
  // Only a one-component AC scan may run on across blocks.
  if (scan.Ns != 1 || scan.Ss == 0) return PutEOBRun(context, sink, ac, statistics);
  return kCodecOk;
}

// The correction buffer holds the bits of the pending run's blocks, then
// those of the block being coded (from `blockBits`).
template <class Sink>
CodecStatus ACRefine(CodecContext* context, Sink& sink, const int16_t* block, const HuffmanEncodeTable* ac,
                     HuffmanNode* statistics, const ScanSpec& scan) {
  int32_t* const buffer = context->CorrectionBits;
  if (buffer == nullptr) return kCodecNoCoefficientStore;
  int32_t*& end = context->CorrectionBitsEnd;
  const int32_t first = scan.Ss > 1 ? scan.Ss : 1;

  uint32_t magnitude[64];
  int32_t lastNew = 0;  // the last position that becomes significant in this scan
  for (int32_t k = first; k <= scan.Se; ++k) {
    const int32_t c = block[k];
    magnitude[k] = static_cast<uint32_t>(c < 0 ? -c : c) >> scan.Al;
    if (magnitude[k] == 1) lastNew = k;
  }

  int32_t* blockBits = end;
  CodecStatus status;
  // The pending run and its blocks' bits; this block's bits move to the front.
  auto putRun = [&]() -> CodecStatus {
    CodecStatus s = PutEOBRun(context, sink, ac, statistics);
    if (s == kCodecOk) s = PutCorrectionBits(sink, buffer, blockBits);
    if (s != kCodecOk) return s;
    const ptrdiff_t own = end - blockBits;
    std::memmove(buffer, blockBits, sizeof(int32_t) * static_cast<size_t>(own));
    blockBits = buffer;
    end = buffer + own;
    return kCodecOk;
  };
  auto putBlockBits = [&]() -> CodecStatus {
    const CodecStatus s = PutCorrectionBits(sink, blockBits, end);
    end = blockBits;
    return s;
  };

  int32_t run = 0;
  for (int32_t k = first; k <= scan.Se; ++k) {
    const uint32_t t = magnitude[k];
    if (t == 0) {
      ++run;
      continue;
    }
    // ZRL only while a newly significant coefficient follows in this block;
    // after the last one, the zeros go into the end-of-band run.
    while (run > 15 && k <= lastNew) {
      status = putRun();
      if (status == kCodecOk) status = sink.Symbol(ac, statistics, kSymbolZRL, 0, 0, kCodecBadACTable);
      if (status == kCodecOk) status = putBlockBits();
      if (status != kCodecOk) return status;
      run -= 16;
    }
    if (t > 1) {
      *end++ = static_cast<int32_t>(t & 1);  // already significant: one more bit of it
      continue;
    }
    const uint32_t sign = block[k] > 0 ? 1u : 0u;
    status = putRun();
    if (status == kCodecOk) status = sink.Symbol(ac, statistics, (run << 4) + 1, sign, 1, kCodecBadACTable);
    if (status == kCodecOk) status = putBlockBits();
    if (status != kCodecOk) return status;
    run = 0;
  }
  if (run > 0 || end > blockBits) {
    // The block ends the run one longer; its bits join the run's.
    ++context->EOBRun;
    if (context->EOBRun == kMaxEOBRun || end - buffer >= kCorrectionBitsFlush || scan.Ns > 1 || scan.Ss == 0) {
      status = PutEOBRun(context, sink, ac, statistics);
      if (status == kCodecOk) status = PutCorrectionBits(sink, buffer, end);
      end = buffer;
      if (status != kCodecOk) return status;
    }
  }
  return kCodecOk;
}

// One block of component c: the parts of it that the scan codes.
CodecStatus CodeBlock(CodecContext* context, const ScanSpec& scan, int32_t c, const int16_t* block,
                      int32_t* predictor, const HuffmanEncodeTable* dc, const HuffmanEncodeTable* ac) {
  const int32_t chrominance = Chrominance(c);
  CodecStatus status = kCodecOk;
  if (scan.Ah != 0) {
    if (scan.Ss == 0 && !scan.GatherStatistics) status = EncodeDCRefine(context, block, &scan);
    if (status == kCodecOk && scan.Se != 0) status = EncodeACRefine(context, block, ac, &scan, chrominance);
  } else {
    if (scan.Ss == 0) status = EncodeDCFirst(context, block, predictor, dc, &scan, chrominance);
    if (status == kCodecOk && scan.Se != 0) status = EncodeACFirst(context, block, ac, &scan, chrominance);
  }
  return status;
}

void ResetPredictors(CodecContext* context) {
  for (int32_t& p : context->DCPredictors) p = 0;
  context->PredictorSeed = 0;
}

// Before each MCU (one block in a one-component scan): when an interval has
// ended, the run and the correction bits go out first, then the marker.
CodecStatus CountRestartUnit(CodecContext* context, const ScanSpec& scan) {
  if (context->RestartInterval <= 0) return kCodecOk;
  if (context->RestartCountdown <= 0) {
    CodecStatus status = FlushEOBRunAndCorrections(context, &scan);
    if (status != kCodecOk) return status;
    if (scan.GatherStatistics) {
      ResetPredictors(context);
    } else {
      status = EmitRestartMarker(context);
      if (status != kCodecOk) return status;
    }
    context->RestartCountdown = context->RestartInterval;
  }
  --context->RestartCountdown;
  return kCodecOk;
}

int32_t CeilDiv(int64_t a, int64_t b) { return static_cast<int32_t>((a + b - 1) / b); }

}  // namespace

// --- The coders ---------------------------------------------------------

int32_t EOBRunCategory(int32_t run) {
  if (run < 2) return 0;
  const int32_t n = 31 - __builtin_clz(static_cast<uint32_t>(run));
  return n > 14 ? 14 : n;
}

CodecStatus EncodeDCFirst(CodecContext* context, const int16_t* block, int32_t* predictor,
                          const HuffmanEncodeTable* dc, const ScanSpec* scan, int32_t chrominance) {
  return CountOrWrite(context, scan, kTableClassDC, chrominance, dc, [&](auto& sink, HuffmanNode* statistics) {
    return DCFirst(sink, block, predictor, dc, statistics, *scan);
  });
}

CodecStatus EncodeDCRefine(CodecContext* context, const int16_t* block, const ScanSpec* scan) {
  return PutBits(context, static_cast<uint32_t>(block[0] >> scan->Al), 1);
}

CodecStatus EncodeACFirst(CodecContext* context, const int16_t* block, const HuffmanEncodeTable* ac,
                          const ScanSpec* scan, int32_t chrominance) {
  return CountOrWrite(context, scan, kTableClassAC, chrominance, ac, [&](auto& sink, HuffmanNode* statistics) {
    return ACFirst(context, sink, block, ac, statistics, *scan);
  });
}

CodecStatus EncodeACRefine(CodecContext* context, const int16_t* block, const HuffmanEncodeTable* ac,
                           const ScanSpec* scan, int32_t chrominance) {
  return CountOrWrite(context, scan, kTableClassAC, chrominance, ac, [&](auto& sink, HuffmanNode* statistics) {
    return ACRefine(context, sink, block, ac, statistics, *scan);
  });
}

CodecStatus EmitEOBRun(CodecContext* context, const HuffmanEncodeTable* ac, const ScanSpec* scan,
                       int32_t chrominance) {
  if (context->EOBRun <= 0) return kCodecOk;
  return CountOrWrite(context, scan, kTableClassAC, chrominance, ac, [&](auto& sink, HuffmanNode* statistics) {
    return PutEOBRun(context, sink, ac, statistics);
  });
}

CodecStatus FlushEOBRun(CodecContext* context, const ScanSpec* scan) {
  if (context->EOBRun <= 0) return kCodecOk;
  const int32_t c = scan->ComponentIndex[0];
  if (c < 0 || c >= kMaxComponents) return kCodecBadArgument;
  const HuffmanEncodeTable* ac = scan->GatherStatistics ? nullptr : EncodeTableOf(context, kTableClassAC, c);
  return EmitEOBRun(context, ac, scan, Chrominance(c));
}

CodecStatus FlushEOBRunAndCorrections(CodecContext* context, const ScanSpec* scan) {
  CodecStatus status = FlushEOBRun(context, scan);
  if (status != kCodecOk || context->CorrectionBits == nullptr) return status;
  if (!scan->GatherStatistics) {
    WritingSink sink{context};
    status = PutCorrectionBits(sink, context->CorrectionBits, context->CorrectionBitsEnd);
  }
  context->CorrectionBitsEnd = context->CorrectionBits;
  return status;
}

// --- The scan walk ------------------------------------------------------

bool FirstPassFollowsScan(const CodecContext* context, const ScanSpec& scan) {
  // Raster order over one band column; a one-component scan's blocks go row
  // by row through the component, so its calls must cover the width.
  if (context->BandWidth < context->Width) return false;
  return scan.Ns > 1 || static_cast<int64_t>(context->MCUsPerChunk) * context->MCUWidth >= context->Width;
}

int32_t BlocksBeforeComponent(const CodecContext* context, int32_t component) {
  int32_t blocks = 0;
  for (int32_t i = 0; i < component && i < kMaxComponents; ++i) blocks += context->BlocksPerMCU[i];
  return blocks;
}

void ComponentBlockSize(const CodecContext* context, int32_t component, int32_t* columns, int32_t* rows) {
  int32_t hmax = 1, vmax = 1;
  for (int32_t i = 0; i < context->ScanComponents && i < kMaxComponents; ++i) {
    if (context->HSampling[i] > hmax) hmax = context->HSampling[i];
    if (context->VSampling[i] > vmax) vmax = context->VSampling[i];
  }
  const int32_t h = context->HSampling[component] > 0 ? context->HSampling[component] : 1;
  const int32_t v = context->VSampling[component] > 0 ? context->VSampling[component] : 1;
  *columns = CeilDiv(CeilDiv(static_cast<int64_t>(context->Width) * h, hmax), 8);
  *rows = CeilDiv(CeilDiv(static_cast<int64_t>(context->Height) * v, vmax), 8);
}

void BeginProgressiveScan(CodecContext* context) {
  context->EOBRun = 0;
  context->CorrectionBitsEnd = context->CorrectionBits;
  ResetPredictors(context);
  context->RestartCountdown = context->RestartInterval;
  context->NextRestartNumber = 0;
}

CodecStatus CodeScanMCUs(CodecContext* context, const ScanSpec* scan, const int16_t* coefficients, int32_t mcuRow,
                         int32_t firstMCU, int32_t mcuCount) {
  const int32_t ns = scan->Ns;
  if (ns < 1 || ns > kMaxComponents) return kCodecBadArgument;
  const bool writing = scan->GatherStatistics == 0;
  const HuffmanEncodeTable* dc[kMaxComponents] = {};
  const HuffmanEncodeTable* ac[kMaxComponents] = {};
  for (int32_t j = 0; j < ns; ++j) {
    const int32_t c = scan->ComponentIndex[j];
    if (c < 0 || c >= context->ScanComponents) return kCodecBadArgument;
    if (writing && scan->Ss == 0 && scan->Ah == 0) dc[j] = EncodeTableOf(context, kTableClassDC, c);
    if (writing && scan->Se != 0) ac[j] = EncodeTableOf(context, kTableClassAC, c);
  }
  const int32_t mcuCoefficients = context->MCUCoefficients;
  CodecStatus status;

  if (ns > 1) {
    for (int32_t m = 0; m < mcuCount; ++m) {
      status = CountRestartUnit(context, *scan);
      if (status != kCodecOk) return status;
      const int16_t* mcu = coefficients + static_cast<ptrdiff_t>(m) * mcuCoefficients;
      for (int32_t j = 0; j < ns; ++j) {
        const int32_t c = scan->ComponentIndex[j];
        for (int32_t b = 0; b < context->BlocksPerMCU[c]; ++b) {
          status = CodeBlock(context, *scan, c, mcu + (BlocksBeforeComponent(context, c) + b) * 64, &context->DCPredictors[j], dc[j],
                             ac[j]);
          if (status != kCodecOk) return status;
        }
      }
    }
    return kCodecOk;
  }

  // One component: its own blocks row by row, those inside the component's
  // dimensions only (T.81 A.2.2); a row of them crosses every MCU of the row.
  if (firstMCU != 0 || static_cast<int64_t>(mcuCount) * context->MCUWidth < context->Width) {
    return kCodecBandNotMCUMultiple;
  }
  const int32_t c = scan->ComponentIndex[0];
  const int32_t h = context->HSampling[c] > 0 ? context->HSampling[c] : 1;
  const int32_t v = context->VSampling[c] > 0 ? context->VSampling[c] : 1;
  int32_t columns = 0, rows = 0;
  ComponentBlockSize(context, c, &columns, &rows);
  for (int32_t y = 0; y < v && mcuRow * v + y < rows; ++y) {
    for (int32_t m = 0; m < mcuCount; ++m) {
      const int16_t* mcu = coefficients + static_cast<ptrdiff_t>(m) * mcuCoefficients;
      for (int32_t x = 0; x < h && m * h + x < columns; ++x) {
        status = CountRestartUnit(context, *scan);
        if (status == kCodecOk) {
          status = CodeBlock(context, *scan, c, mcu + (BlocksBeforeComponent(context, c) + y * h + x) * 64, &context->DCPredictors[0],
                             dc[0], ac[0]);
        }
        if (status != kCodecOk) return status;
      }
    }
  }
  return kCodecOk;
}

// --- The first pass -----------------------------------------------------

namespace {

// Keeps each block's coefficients in the store, 16 bits each.
struct StoreSink {
  CodecContext* context;
  int16_t* mcu;  // the MCU being transformed

  int32_t* Out32(int32_t) { return context->DCTOutputBlock; }
  int16_t* Out16(int32_t block) { return mcu + block * 64; }
  CodecStatus Take32(int32_t, int32_t block, const int32_t* coefficients) {
    int16_t* out = mcu + block * 64;
    for (int32_t k = 0; k < 64; ++k) out[k] = static_cast<int16_t>(coefficients[k]);
    return kCodecOk;
  }
  CodecStatus Take16(int32_t, int32_t, const int16_t*) { return kCodecOk; }
  CodecStatus EndMCU() {
    mcu += context->MCUCoefficients;
    return kCodecOk;
  }
};

}  // namespace

CodecStatus BufferCoefficients(CodecContext* context, int32_t width, int32_t rowCount, const uint8_t* const* rows,
                               int16_t* destination, int32_t mcuCount) {
  MCUTransform transform;
  PrepareMCUTransform(context, &transform);
  StoreSink sink{context, destination};
  return TransformMCUs(context, transform, width, rowCount, rows, mcuCount, true, sink);
}

CodecStatus EncodeScansProgressive(CodecContext* context, int32_t width, int32_t rowCount, const uint8_t* const* rows) {
  MappedBuffer* store = context->CoefficientBuffer;
  if (store == nullptr) return kCodecNoCoefficientStore;
  const ScanSpec& scan = context->Scans[context->CurrentScan];
  const int32_t mcuCoefficients = context->MCUCoefficients;
  if (context->MCUHeight <= 0 || mcuCoefficients <= 0) return kCodecBadArgument;

  const int32_t mcuRow = context->RegionTop / context->MCUHeight;
  const uint64_t rowCoefficients = static_cast<uint64_t>(context->MCURowCoefficientBytes) / 2;
  const uint64_t rowStart = static_cast<uint64_t>(mcuRow) * rowCoefficients;
  const int32_t stepRight = context->RegionRight < context->Width ? context->RegionRight : context->Width;
  // Each step (a band column may take several) starts at its own left edge;
  // the calls of a step follow one another.
  if (context->RegionWidthLeft == stepRight - context->RegionLeft) {
    context->CoefficientPosition =
        rowStart + static_cast<uint64_t>(context->RegionLeft / context->MCUWidth) * mcuCoefficients;
  }
  const int32_t rowMCUs = static_cast<int32_t>(rowCoefficients / mcuCoefficients);
  const int32_t column = static_cast<int32_t>((context->CoefficientPosition - rowStart) / mcuCoefficients);
  int32_t mcus = rowMCUs - column;
  if (mcus > context->MCUsPerChunk) mcus = context->MCUsPerChunk;

  if (mcus > 0) {
    uint8_t* window = nullptr;
    CodecStatus status = GetBufferWindow(store, &window, 2 * context->CoefficientPosition,
                                         static_cast<uint64_t>(mcus) * mcuCoefficients * 2, nullptr);
    if (status != kStoreOk) return status;
    int16_t* coefficients = reinterpret_cast<int16_t*>(window);
    if (context->CurrentScan == 0 && scan.GatherStatistics) {
      status = BufferCoefficients(context, width, rowCount, rows, coefficients, mcus);
      if (status != kCodecOk) return status;
    }
    if (FirstPassFollowsScan(context, scan)) {
      status = CodeScanMCUs(context, &scan, coefficients, mcuRow, column, mcus);
      if (status != kCodecOk) return status;
    }
  }
  context->CoefficientPosition += static_cast<uint64_t>(context->MCUsPerChunk) * mcuCoefficients;
  return kCodecOk;
}
