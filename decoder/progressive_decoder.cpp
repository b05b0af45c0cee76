#include "decoder/progressive_decoder.h"

#include <cstring>

#include "codec/coefficient_store.h"
#include "codec/kernels/quant_tables.h"
#include "codec/progressive_coder.h"
#include "decoder/bit_reader.h"
#include "decoder/decoder_driver.h"
#include "decoder/huffman_lookup.h"
#include "decoder/input_stream.h"
#include "decoder/kernels/from_blocks_select.h"
#include "decoder/marker_reader.h"

using namespace bit_reader_detail;
using namespace huffman_lookup;

namespace {

int16_t Low16(uint32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The stored MCUs of one chunk: the window of the MCU row's part that starts
// at a position, as many MCUs as a chunk takes and the row still has.
struct StoredMCUs {
  int16_t* first;
  int32_t count;
  uint64_t row;     // MCU row of the image
  int32_t column;   // MCU column of the first
};

CodecStatus StoredMCUsAt(CodecContext* c, uint64_t position, StoredMCUs* out) {
  const uint64_t mcuCoefficients = c->MCUCoefficients > 0 ? static_cast<uint64_t>(c->MCUCoefficients) : 0;
  const uint64_t rowCoefficients =
      c->MCURowCoefficientBytes > 0 ? static_cast<uint64_t>(c->MCURowCoefficientBytes) / 2 : 0;
  if (mcuCoefficients == 0 || rowCoefficients < mcuCoefficients) return kCodecBadArgument;
  const uint64_t rowMCUs = rowCoefficients / mcuCoefficients;
  out->row = position / rowCoefficients;
  const uint64_t column = position % rowCoefficients / mcuCoefficients;
  out->column = static_cast<int32_t>(column);
  const uint64_t left = rowMCUs - column;
  const uint64_t chunk = c->MCUsPerChunk > 0 ? static_cast<uint64_t>(c->MCUsPerChunk) : 0;
  out->count = static_cast<int32_t>(left < chunk ? left : chunk);
  uint8_t* window = nullptr;
  const CodecStatus status = GetBufferWindow(c->CoefficientBuffer, &window, 2 * position,
                                             2 * static_cast<uint64_t>(out->count) * mcuCoefficients, nullptr);
  if (status != kStoreOk) return status;
  out->first = reinterpret_cast<int16_t*>(window);
  return kCodecOk;
}

// The scan's block decoder for one block of a frame component; `slot` is
// the component's place in the scan (its DC predictor).
CodecStatus DecodeStoredBlock(CodecContext* c, int16_t* block, int32_t slot, int32_t component) {
  // A table the scan does not code is never read: it may not be derived.
  const auto* ac = c->ScanSe > 0 ? static_cast<const HuffmanDecodeTable*>(
                                       DerivedDecodeTable(c, kTableClassAC, component))
                                 : nullptr;
  if (c->ScanAh != 0) return DecodeProgressiveRefine(c, block, ac);
  const auto* dc = c->ScanSs == 0 ? static_cast<const HuffmanDecodeTable*>(
                                        DerivedDecodeTable(c, kTableClassDC, component))
                                  : nullptr;
  return DecodeProgressiveFirst(c, block, &c->DCPredictors[slot], dc, ac);
}

// The marker step before each MCU of an interleaved scan and each coded
// block of a one-component one. *stop: the row ends here (the data ended or
// the next scan's header was read). `mcu` is the MCU's place in the chunk,
// ResumeMCU on -806.
CodecStatus MarkerCheck(CodecContext* c, bool interleaved, int32_t mcu, bool* stop) {
  BitReader& r = c->Reader;
  *stop = false;
  if (interleaved ? r.validBits < 0 : r.validBits <= 0) {
    // Out of bits with no marker in the way: the data has ended. Behind a
    // marker the next scan may follow. Past its valid bits, with no marker
    // and no restart resync to resume it, the reader takes no more bytes in
    // any window: every block left would decode zero bits.
    const bool stuck = r.validBits < 0 && c->ScanRestartInterval == 0;
    if (!r.markerSeen && (r.endOfData == kInputLastWindow || stuck)) {
      c->DataEnded = 1;
      *stop = true;
      return kCodecOk;
    }
    if (r.markerSeen && c->EOBRun == 0) c->RestartMCUCount = 0;
  }
  const int32_t interval = c->ScanRestartInterval;
  // A pending end-of-band run of an AC first scan reads no bits: its blocks
  // lie before the marker.
  const bool runPending = !interleaved && c->ScanAh == 0 && c->ScanSs > 0 && c->EOBRun > 0;
  if (r.markerSeen && !runPending) {
    bool read;
    if (interval == 0) {
      read = c->PassStart ? r.validBits <= 7 : r.validBits <= 0;
    } else {
      read = c->RestartMCUCount % interval == 0 && (r.validBits <= 7 || !c->PassStart);
    }
    if (read) {
      int32_t marker = 0;
      int32_t tables = 0;
      CodecStatus status = ReadMarkers(c, &marker, interval != 0 ? 1 : 0, &tables);
      if (status == kCodecRestartOutOfSequence) {
        c->ResumeMCU = mcu;
        return status;
      }
      // The data ending among the markers is the end of the image.
      if (status == kCodecEndOfData && c->DataEnded) status = kCodecOk;
      if (status != kCodecOk) return status;
      if (!c->DataEnded) {
        status = ResumeBitReader(c);
        if (status != kCodecOk) return status;
        ResetDCPredictors(c);
      }
      if (c->DataEnded || c->NextScanRead) {
        *stop = true;
        return kCodecOk;
      }
    }
  }
  c->RestartMCUCount += 1;
  if (interval != 0 && c->RestartMCUCount >= interval) c->RestartMCUCount -= interval;
  c->PassStart = 0;
  return kCodecOk;
}

// One correction bit: 1 when it is set.
CodecStatus TakeBit(CodecContext* c, BitReader& r, uint32_t* bit) {
  *bit = r.bitBuffer >> 31;
  Consume(r, 1);
  return RefillGuarded(c, r);
}

// A correction bit for a nonzero coefficient: when set and bit Al is still
// clear, the magnitude grows by 2^Al.
CodecStatus Correct(CodecContext* c, BitReader& r, int16_t* coefficient, int32_t p1) {
  uint32_t bit = 0;
  const CodecStatus status = TakeBit(c, r, &bit);
  if (status != kCodecOk) return status;
  if (bit && (*coefficient & p1) == 0) *coefficient = static_cast<int16_t>(*coefficient + (*coefficient >= 0 ? p1 : -p1));
  return kCodecOk;
}

}  // namespace

CodecStatus DecodeProgressiveFirst(CodecContext* context, int16_t* block, int32_t* predictor,
                                   const HuffmanDecodeTable* dc, const HuffmanDecodeTable* ac) {
  CodecContext* c = context;
  BitReader r = c->Reader;
  const int32_t ss = c->ScanSs;
  const int32_t se = c->ScanSe;
  const int32_t al = c->ScanAl;
  CodecStatus status = kCodecOk;
  if (ss == 0) {
    const int32_t entry = LookupDC(dc, r.bitBuffer);
    const int32_t category = entry & 0xFF;
    if ((entry & kHuffmanDecodeNoCode) || category > kMaxCategory) return kCodecBadHuffmanCode;
    int32_t difference = 0;
    if (category > 0) {
      status = TakeValue<false>(c, r, entry >> 8, category, &difference);
      if (status != kCodecOk) return status;
    } else {
      Consume(r, entry >> 8);
    }
    *predictor = static_cast<int32_t>(static_cast<uint32_t>(*predictor) + static_cast<uint32_t>(difference));
    block[0] = Low16(static_cast<uint32_t>(*predictor) << al);
    status = RefillGuarded(c, r);
    if (status != kCodecOk) return status;
  }
  if (c->EOBRun > 0) {
    // A block of the run: no AC coefficient in this scan.
    c->EOBRun -= 1;
    c->Reader = r;
    return kCodecOk;
  }
  for (int32_t k = ss == 0 ? 1 : ss; k <= se;) {
    const int32_t entry = LookupAC(ac, r.bitBuffer);
    const int32_t length = entry >> 8;
    const int32_t run = (entry >> 4) & 15;
    const int32_t s = entry & 15;
    if ((entry & kHuffmanDecodeNoCode) || (s != 0 && k + run > se)) {
      c->Reader = r;
      return kCodecBadHuffmanCode;
    }
    if (s == 0) {
      if (run == 15) {  // sixteen zeros; past Se the band ends
        Consume(r, length);
        status = RefillGuarded(c, r);
        if (status != kCodecOk) return status;
        k += 16;
        continue;
      }
      // The band ends here, and with a run of EOBn in 2^n + n bits further blocks.
      uint32_t extra = 0;
      if (run > 0) {
        status = TakeBits<false>(c, r, length, run, &extra);
        if (status != kCodecOk) return status;
        c->EOBRun = static_cast<int32_t>((1u << run) + extra) - 1;
      } else {
        Consume(r, length);
      }
      status = RefillGuarded(c, r);
      if (status != kCodecOk) return status;
      break;
    }
    k += run;
    int32_t value = 0;
    status = TakeValue<false>(c, r, length, s, &value);
    if (status != kCodecOk) return status;
    block[k++] = Low16(static_cast<uint32_t>(value) << al);
    status = RefillGuarded(c, r);
    if (status != kCodecOk) return status;
  }
  c->Reader = r;
  return kCodecOk;
}

CodecStatus DecodeProgressiveRefine(CodecContext* context, int16_t* block, const HuffmanDecodeTable* ac) {
  CodecContext* c = context;
  BitReader r = c->Reader;
  const int32_t ss = c->ScanSs;
  const int32_t se = c->ScanSe;
  const int32_t p1 = 1 << c->ScanAl;
  CodecStatus status = kCodecOk;
  if (ss == 0) {
    uint32_t bit = 0;
    status = TakeBit(c, r, &bit);
    if (status != kCodecOk) return status;
    if (bit) block[0] = static_cast<int16_t>(block[0] | p1);
  }
  int32_t k = ss == 0 ? 1 : ss;
  if (c->EOBRun == 0) {
    while (k <= se) {
      const int32_t entry = LookupAC(ac, r.bitBuffer);
      const int32_t length = entry >> 8;
      int32_t run = (entry >> 4) & 15;
      const int32_t s = entry & 15;
      if (entry & kHuffmanDecodeNoCode) {
        c->Reader = r;
        return kCodecBadHuffmanCode;
      }
      int32_t value = 0;
      if (s == 0 && run < 15) {
        // End of band: this block and 2^R - 1 + R bits more.
        uint32_t extra = 0;
        if (run > 0) {
          status = TakeBits<false>(c, r, length, run, &extra);
        } else {
          Consume(r, length);
        }
        if (status == kCodecOk) status = RefillGuarded(c, r);
        if (status != kCodecOk) return status;
        c->EOBRun = static_cast<int32_t>((1u << run) + extra);
        break;
      }
      if (s == 0) {
        Consume(r, length);  // sixteen zero positions
      } else if (s == 1) {
        uint32_t sign = 0;
        status = TakeBits<false>(c, r, length, 1, &sign);
        if (status != kCodecOk) return status;
        value = sign ? p1 : -p1;
      } else {
        return kCodecInputTooShort;
      }
      status = RefillGuarded(c, r);
      if (status != kCodecOk) return status;
      // Past `run` zero positions (nonzero ones take a correction bit) the
      // new value lands on the next zero one; one carried past Se is dropped.
      for (; k <= se; ++k) {
        if (block[k] != 0) {
          status = Correct(c, r, &block[k], p1);
          if (status != kCodecOk) return status;
        } else if (run == 0) {
          if (value != 0) block[k] = static_cast<int16_t>(value);
          ++k;
          break;
        } else {
          --run;
        }
      }
    }
  }
  if (c->EOBRun > 0) {
    c->EOBRun -= 1;
    for (; k <= se; ++k) {
      if (block[k] == 0) continue;
      status = Correct(c, r, &block[k], p1);
      if (status != kCodecOk) return status;
    }
  }
  c->Reader = r;
  return kCodecOk;
}

CodecStatus DecodeScansProgressive(CodecContext* context, const int32_t rect[4], uint8_t* const* rows) {
  CodecContext* c = context;
  CodecStatus status = kCodecOk;
  // Made at the first pass, after the entry has checked the bitmap against
  // the frame: a header alone must not size a store.
  if (c->CoefficientBuffer == nullptr) {
    status = CreateCoefficientBuffer(c, kCoefficientStoreDecoder);
    if (status != kCodecOk) return status;
  }
  const uint64_t start = c->CoefficientPosition;
  StoredMCUs mcus = {};
  status = StoredMCUsAt(c, start, &mcus);
  if (status != kCodecOk) return status;
  const int32_t mcuCoefficients = c->MCUCoefficients;
  bool stop = false;

  if (c->ScanComponentCount > 1) {
    for (int32_t m = 0; m < mcus.count; ++m) {
      status = MarkerCheck(c, true, m, &stop);
      if (status != kCodecOk) return status;
      if (stop) break;
      int16_t* mcu = mcus.first + static_cast<ptrdiff_t>(m) * mcuCoefficients;
      for (int32_t i = 0; i < c->ScanComponentCount; ++i) {
        // Each component at its own place in the MCU, whatever the scan
        // leaves out before it.
        const int32_t component = c->ScanComponentIndex[i];
        int16_t* block = mcu + 64 * BlocksBeforeComponent(c, component);
        for (int32_t b = 0; b < c->BlocksPerMCU[component]; ++b, block += 64) {
          status = DecodeStoredBlock(c, block, i, component);
          if (status != kCodecOk) return status;
        }
      }
      c->CoefficientPosition += static_cast<uint64_t>(mcuCoefficients);
    }
  } else {
    // The component's own blocks, row by row across the image: only whole
    // rows can be decoded.
    if (mcus.column != 0 || static_cast<int64_t>(c->MCUsPerChunk) * c->MCUWidth < c->Width)
      return kCodecBandNotMCUMultiple;
    const int32_t component = c->ScanComponentIndex[0];
    const int32_t h = c->HSampling[component] > 0 ? c->HSampling[component] : 1;
    const int32_t v = c->VSampling[component] > 0 ? c->VSampling[component] : 1;
    int32_t columns = 0, blockRows = 0;
    ComponentBlockSize(c, component, &columns, &blockRows);
    const int32_t offset = 64 * BlocksBeforeComponent(c, component);
    for (int32_t y = 0; y < v && !stop; ++y) {
      if (mcus.row * static_cast<uint64_t>(v) + static_cast<uint64_t>(y) >= static_cast<uint64_t>(blockRows)) break;
      for (int32_t m = 0; m < mcus.count && !stop; ++m) {
        int16_t* mcu = mcus.first + static_cast<ptrdiff_t>(m) * mcuCoefficients + offset;
        for (int32_t x = 0; x < h && static_cast<int64_t>(m) * h + x < columns; ++x) {
          status = MarkerCheck(c, false, m, &stop);
          if (status != kCodecOk) return status;
          if (stop) break;
          status = DecodeStoredBlock(c, mcu + (y * h + x) * 64, 0, component);
          if (status != kCodecOk) return status;
        }
      }
    }
    c->CoefficientPosition = start + static_cast<uint64_t>(mcus.count) * static_cast<uint64_t>(mcuCoefficients);
  }
  if (c->OutputThisPass) return OutputProgressiveRows(c, rect, rows, start, 1);
  return kCodecOk;
}

CodecStatus OutputProgressiveRows(CodecContext* context, const int32_t rect[4], uint8_t* const* rows,
                                  uint64_t startOffset, int32_t useStart) {
  CodecContext* c = context;
  const int32_t mode = BlockFormatMode(c);
  FromBlocksConverter converter = nullptr;
  SelectFromBlocksConverter(c, &converter, mode & kBlockFormat16BitConverter);
  if (converter == nullptr) return kCodecBadPixelFormat;
  const uint64_t position = useStart ? startOffset : c->CoefficientPosition;
  StoredMCUs mcus = {};
  const CodecStatus status = StoredMCUsAt(c, position, &mcus);
  if (status != kCodecOk) return status;
  const int32_t blockBytes = BlockSampleBytes(c);
  for (int32_t m = 0; m < mcus.count; ++m) {
    // MCUs outside the region are not transformed: nothing shows them.
    if (!MCUIsWritten(c, rect, m)) continue;
    const int16_t* stored = mcus.first + static_cast<ptrdiff_t>(m) * c->MCUCoefficients;
    uint8_t* out = c->BlockArea;
    for (int32_t component = 0; component < c->ScanComponents && component < kMaxComponents; ++component) {
      const auto* quant =
          static_cast<const DerivedQuantTableDecoder*>(DerivedDecodeTable(c, kTableClassQuant, component));
      for (int32_t b = 0; b < c->BlocksPerMCU[component]; ++b, stored += 64, out += blockBytes) {
        // The transforms read aligned blocks; the store gives no such promise.
        alignas(16) int16_t coefficients[64];
        std::memcpy(coefficients, stored, sizeof coefficients);
        InverseTransformBlock(c, coefficients, out, quant);
      }
    }
    WriteMCU(c, converter, mode, rect, rows, m);
  }
  if (!useStart) c->CoefficientPosition = position + static_cast<uint64_t>(mcus.count) * c->MCUCoefficients;
  return kCodecOk;
}

CodecStatus EndProgressiveScanPass(CodecContext* context, int32_t bottom, int32_t* complete) {
  CodecContext* c = context;
  BitReader& r = c->Reader;
  *complete = 0;
  if (!c->DataEnded) {
    CodecStatus status = kCodecOk;
    if (!r.markerSeen && c->NextScanRead == 0) {
      // Bytes left over after the scan's last block: search on to a marker.
      c->FoundRestartIndex = -1;
      status = ResyncToMarker(c);
      if (status != kCodecOk) return status;
      r.validBits = 0;
    }
    if (r.markerSeen && r.validBits < 8) {
      int32_t marker = 0;
      int32_t tables = 0;
      status = ReadMarkers(c, &marker, 0, &tables);
      if (status == kCodecEndOfData && c->DataEnded) status = kCodecOk;
      if (status != kCodecOk) return status;
      if (!c->DataEnded) {
        status = ResumeBitReader(c);
        if (status != kCodecOk) return status;
      }
      ResetDCPredictors(c);
    }
  }
  // The next pass starts at the image's first MCU row.
  c->RegionLeft = 0;
  c->RegionTop = 0;
  c->RegionRight = c->ColumnStep;
  c->RegionBottom = c->MCUSizeHeight < c->BandHeight ? c->MCUSizeHeight : c->BandHeight;
  c->BandLeft = 0;
  c->BandTop = 0;
  c->BandRight = c->PlanBandWidth;
  c->BandBottom = c->PlanBandHeight;
  c->CoefficientPosition = 0;
  c->EOBRun = 0;
  c->NextScanRead = 0;
  c->RestartMCUCount = 0;
  c->ScanRestartInterval = c->RestartInterval;
  c->AlternateRestartIndex = c->ExpectedRestartIndex;
  c->ExpectedRestartIndex = 0;
  if (c->DataEnded) {
    if (c->OutputThisPass && c->DecodeRegion[kRectBottom] == bottom) {
      c->CodecState = kCodecIdle;
      *complete = 1;
    } else {
      c->CodecState = kCodecOutputPass;
      c->DataEnded = 0;
    }
  }
  return kCodecOk;
}
