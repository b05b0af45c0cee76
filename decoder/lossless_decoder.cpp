#include "decoder/lossless_decoder.h"

#include <atomic>
#include <cstring>

#include "codec/codec_heap.h"
#include "codec/lossless_coder.h"
#include "codec/sampling_layouts.h"
#include "decoder/bit_reader.h"
#include "decoder/decoder_driver.h"
#include "decoder/decoder_tables.h"
#include "decoder/decompress_entry.h"
#include "decoder/huffman_lookup.h"

using namespace bit_reader_detail;

namespace {

std::atomic<int32_t> forcedRoute{kLosslessRouteChosen};

constexpr int32_t kMaxCategory = 16;
constexpr int32_t kCategory16Difference = 32768;
constexpr int32_t kSampleMask = 0xFFFF;

// The entry of the next code. A one-level lookup finds no code behind a
// link: the route is taken only for tables without one.
template <bool TwoLevel>
inline int32_t LookupDC(const HuffmanDecodeTable* table, uint32_t bits) {
  if (!TwoLevel && (table[bits >> (32 - kDCLookaheadBits)] & kHuffmanDecodeLink)) return kHuffmanDecodeNoCode;
  return huffman_lookup::LookupDC(table, bits);
}

// One difference from the reader copy r: the code, its value bits (the code
// consumed and the buffer refilled between the two when they are not all
// valid), and a refill after. The fast refill tests the window end itself
// close to it, so every decoder here uses it.
template <bool TwoLevel = true>
inline CodecStatus TakeDifference(CodecContext* context, BitReader& r, const HuffmanDecodeTable* dc,
                                  int32_t* difference) {
  const int32_t entry = LookupDC<TwoLevel>(dc, r.bitBuffer);
  if (entry & kHuffmanDecodeNoCode) return kCodecBadHuffmanCode;
  int32_t length = entry >> 8;
  const int32_t s = entry & 0xFF;
  if (s > kMaxCategory) return kCodecBadHuffmanCode;
  if (s == 0 || s == kMaxCategory) {
    *difference = s == 0 ? 0 : kCategory16Difference;
    Consume(r, length);
  } else {
    if (length + s > r.validBits) {
      Consume(r, length);
      const CodecStatus status = RefillFast(context, r);
      if (status != kCodecOk) return status;
      length = 0;
    }
    *difference = huffman_lookup::Extend((r.bitBuffer << length) >> (32 - s), s);
    Consume(r, length + s);
  }
  return RefillFast(context, r);
}

// T.81 Table H.1; the values are 0..65535, the halvings arithmetic shifts.
inline int32_t Predict(int32_t selection, int32_t ra, int32_t rb, int32_t rc) {
  switch (selection) {
    case 1: return ra;
    case 2: return rb;
    case 3: return rc;
    case 4: return ra + rb - rc;
    case 5: return ra + ((rb - rc) >> 1);
    case 6: return rb + ((ra - rc) >> 1);
    case 7: return (ra + rb) >> 1;
    default: return 0;
  }
}

bool FreshRows(const CodecContext* context) { return (context->CodecFlags & kFlagLosslessOption) != 0; }

// The seed in the point-transformed domain: 2^(P-Al-1).
int32_t Seed(const CodecContext* context) { return context->PredictorSeed >> context->ScanAl; }

// Whether the next sample begins a restart interval (the scan's first too).
bool BeginsInterval(const CodecContext* context) {
  return context->ScanRestartInterval != 0 && context->RestartMCUCount == 1;
}

const HuffmanDecodeTable* DCTableOf(const CodecContext* context, int32_t component) {
  return static_cast<const HuffmanDecodeTable*>(DerivedOf(context, kTableClassDC, component));
}

// --- Output formats ---------------------------------------------------------

inline void WriteGray12(uint8_t* out, int32_t i, int32_t v) {
  uint8_t* group = out + static_cast<ptrdiff_t>(i >> 1) * 3;
  if ((i & 1) == 0) {
    group[0] = static_cast<uint8_t>(v);
    group[1] = static_cast<uint8_t>((group[1] & 0xF0) | ((v >> 8) & 0x0F));
  } else {
    group[1] = static_cast<uint8_t>((group[1] & 0x0F) | ((v & 0x0F) << 4));
    group[2] = static_cast<uint8_t>(v >> 4);
  }
}

inline int32_t ReadGray12(const uint8_t* in, int32_t i) {
  const uint8_t* group = in + static_cast<ptrdiff_t>(i >> 1) * 3;
  return (i & 1) == 0 ? group[0] | ((group[1] & 0x0F) << 8) : (group[1] >> 4) | (group[2] << 4);
}

// Pixel i (its components s) in the format of layout; only the components in
// `mask` (bit k for component k) for layout 12.
template <int32_t Layout>
inline void WritePixel(uint8_t* out, int32_t i, const int32_t* s, uint32_t mask = 7) {
  switch (Layout) {
    case kLayoutLosslessGray8: out[i] = static_cast<uint8_t>(s[0]); break;
    case kLayoutLosslessGray12: WriteGray12(out, i, s[0]); break;
    case kLayoutLosslessGray16:
      out[2 * static_cast<ptrdiff_t>(i)] = static_cast<uint8_t>(s[0]);
      out[2 * static_cast<ptrdiff_t>(i) + 1] = static_cast<uint8_t>(s[0] >> 8);
      break;
    default: {
      uint8_t* p = out + 3 * static_cast<ptrdiff_t>(i);
      for (int k = 0; k < 3; ++k) {
        if (mask & (1u << k)) p[2 - k] = static_cast<uint8_t>(s[k]);
      }
      break;
    }
  }
}

template <int32_t Layout>
void PackRowOf(const int32_t* values, uint8_t* out, int32_t count, int32_t shift, uint32_t mask) {
  constexpr int32_t kComponents = Layout == kLayoutLosslessThree ? 3 : 1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t s[kComponents];
    for (int k = 0; k < kComponents; ++k) s[k] = values[i * kComponents + k] << shift;
    WritePixel<Layout>(out, i, s, mask);
  }
}

// count pixels of values (components interleaved) into out, each value
// shifted left by shift.
void PackRow(const int32_t* values, uint8_t* out, int32_t count, int32_t layout, int32_t shift, uint32_t mask) {
  switch (layout) {
    case kLayoutLosslessGray8: PackRowOf<kLayoutLosslessGray8>(values, out, count, shift, mask); break;
    case kLayoutLosslessGray12: PackRowOf<kLayoutLosslessGray12>(values, out, count, shift, mask); break;
    case kLayoutLosslessGray16: PackRowOf<kLayoutLosslessGray16>(values, out, count, shift, mask); break;
    case kLayoutLosslessThree: PackRowOf<kLayoutLosslessThree>(values, out, count, shift, mask); break;
    default: break;
  }
}

// Bytes of n pixels of a lossless layout, a half-filled 12-bit group counted whole.
ptrdiff_t RowBytes(int32_t layout, int32_t n) {
  switch (layout) {
    case kLayoutLosslessGray8: return n;
    case kLayoutLosslessGray12: return (3 * static_cast<ptrdiff_t>(n) + 1) / 2;
    case kLayoutLosslessGray16: return 2 * static_cast<ptrdiff_t>(n);
    default: return 3 * static_cast<ptrdiff_t>(n);
  }
}

// Pixels left..right-1 of a staged chunk row into out (at pixel left). For
// 12-bit groups left is even; a last odd sample leaves the high half of its
// second byte as it was.
void CopyStagedPixels(int32_t layout, const uint8_t* staged, uint8_t* out, int32_t left, int32_t right) {
  if (layout != kLayoutLosslessGray12) {
    const ptrdiff_t start = RowBytes(layout, left);
    std::memcpy(out, staged + start, static_cast<size_t>(RowBytes(layout, right) - start));
    return;
  }
  const uint8_t* from = staged + RowBytes(layout, left);
  const int32_t n = right - left;
  std::memcpy(out, from, static_cast<size_t>(n / 2) * 3);
  if (n & 1) WriteGray12(out, n - 1, ReadGray12(from, n - 1));
}

// --- The row's end --------------------------------------------------------

// After a call's samples: the column moves on; at the row's end the row
// buffers change places and the next row is no longer the first.
void AdvanceColumn(CodecContext* context, int32_t column, bool swapBuffers) {
  context->LosslessColumn = column;
  if (column < context->Width) return;
  context->LosslessColumn = 0;
  context->RowState &= ~kRowStateFirstRow;
  if (swapBuffers) {
    void* row = context->LosslessRowBuffer;
    context->LosslessRowBuffer = context->DecoderBuffers[0];
    context->DecoderBuffers[0] = row;
  }
}

bool DataRanOut(const BitReader& r) { return r.validBits < 0 && r.endOfData == kInputLastWindow; }

// --- The fast members ---------------------------------------------------------

// Predictor 1 without point transform, the reader in locals. The row is cut
// into runs that end where a restart interval ends, and the marker step runs
// before each run, so RSTn is read where it stands and the sample after it
// starts from the seed. When the data runs out the row ends at once: the
// sample decoded from beyond the data is not written.
template <int32_t Layout>
CodecStatus DecodeRowFast(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  constexpr int32_t K = Layout == kLayoutLosslessThree ? 3 : 1;
  constexpr bool kTwoLevel = Layout == kLayoutLosslessGray12 || Layout == kLayoutLosslessGray16;
  CodecContext* c = context;
  if (samples <= 0) return kCodecOk;
  if (DataRanOut(c->Reader)) {
    c->RowState &= ~kRowStateFirstRow;
    c->DataEnded = 1;
    return kCodecOk;
  }
  uint8_t* out = rows != nullptr ? const_cast<uint8_t*>(rows[0]) : nullptr;
  const HuffmanDecodeTable* dc[K];
  const int32_t interval = c->ScanRestartInterval;
  const int32_t seed = c->PredictorSeed;
  int32_t* left = c->DCPredictors;
  int32_t* above = c->LosslessRowStart;
  const int32_t column = c->LosslessColumn;

  for (int32_t i = 0; i < samples;) {
    CodecStatus status = ProcessRestartAndMarkers(c, i == 0 ? 1 : 0);
    if (status != kCodecOk) return status;
    if (c->DataEnded) return kCodecOk;
    // A DHT among the markers derives the tables anew: their blocks are taken after it.
    for (int32_t k = 0; k < K; ++k) dc[k] = DCTableOf(c, c->ScanComponentIndex[k]);
    c->PassStart = 0;
    const bool fresh = BeginsInterval(c);
    int32_t run = samples - i;
    if (interval != 0 && run > interval - c->RestartMCUCount + 1) run = interval - c->RestartMCUCount + 1;

    BitReader r = c->Reader;
    for (int32_t j = 0; j < run; ++j, ++i) {
      const bool rowStart = i == 0 && (c->RowState & kRowStateRowStart) != 0;
      int32_t s[K];
      for (int32_t k = 0; k < K; ++k) {
        int32_t d = 0;
        status = TakeDifference<kTwoLevel>(c, r, dc[k], &d);
        if (status != kCodecOk) {
          c->Reader = r;
          return status;
        }
        int32_t prediction = left[k];
        if (rowStart) {
          prediction = (c->RowState & kRowStateFirstRow) != 0 || fresh || FreshRows(c) ? seed : above[k];
        } else if (j == 0 && fresh) {
          prediction = seed;
        }
        s[k] = (prediction + d) & kSampleMask;
      }
      if (DataRanOut(r)) {
        c->Reader = r;
        c->RowState &= ~(kRowStateFirstRow | kRowStateRowStart);
        c->LosslessColumn = column + i;
        return kCodecOk;
      }
      if (out != nullptr) WritePixel<Layout>(out, i, s);
      for (int32_t k = 0; k < K; ++k) {
        left[k] = s[k];
        if (rowStart) above[k] = s[k];
      }
      c->RowState &= ~kRowStateRowStart;
    }
    c->Reader = r;
    if (interval != 0) c->RestartMCUCount += run - 1;
  }
  AdvanceColumn(c, column + samples, false);
  return kCodecOk;
}

// The fast route: predictor 1, no point transform, every layout component
// in the scan, and for the one-level members tables that need no second
// level.
bool FastRouteFits(const CodecContext* context) {
  const CodecContext* c = context;
  const int32_t layout = c->LayoutWork;
  if (c->ScanSs != 1 || c->ScanAl != 0 || (c->CodecFlags & kFlagProgressive) != 0) return false;
  if (c->ScanComponentCount != LosslessLayoutComponents(layout)) return false;
  if (layout == kLayoutLosslessGray12 || layout == kLayoutLosslessGray16) return true;
  for (int32_t k = 0; k < c->ScanComponentCount; ++k) {
    const HuffmanDecodeTable* table = DCTableOf(c, c->ScanComponentIndex[k]);
    if (table == nullptr) return false;
    for (int32_t i = 0; i < huffman_lookup::kDCFirstLevel; ++i) {
      if (table[i] & kHuffmanDecodeLink) return false;
    }
  }
  return true;
}

bool SimpleRouteFits(const CodecContext* context) {
  return context->ScanComponentCount == 1 && LosslessLayoutComponents(context->LayoutWork) == 1 &&
         context->ScanRestartInterval == 0 && context->ScanAl == 0;
}

}  // namespace

void ForceLosslessRoute(int32_t route) { forcedRoute.store(route, std::memory_order_relaxed); }

const LosslessRowCoder LosslessCoderTable[kLosslessCoderCount] = {
    LosslessDecodeGray8, LosslessDecodeGray12, LosslessDecodeGray16, LosslessDecodeBGR,
    LosslessEncodeGray8, LosslessEncodeGray12, LosslessEncodeGray16, LosslessEncodeBGR,
};

CodecStatus LosslessDecodeGray8(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return DecodeRowFast<kLayoutLosslessGray8>(context, samples, rows);
}
CodecStatus LosslessDecodeGray12(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return DecodeRowFast<kLayoutLosslessGray12>(context, samples, rows);
}
CodecStatus LosslessDecodeGray16(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return DecodeRowFast<kLayoutLosslessGray16>(context, samples, rows);
}
CodecStatus LosslessDecodeBGR(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return DecodeRowFast<kLayoutLosslessThree>(context, samples, rows);
}

CodecStatus CheckLosslessLayout(const CodecContext* context) {
  const int32_t layout = context->LayoutWork;
  if (!IsLosslessLayout(layout) || context->ComponentCount > LosslessLayoutComponents(layout)) return kCodecUnknownLayout;
  // Two 12-bit samples share three bytes: a chunk cannot begin at an odd pixel.
  if (layout == kLayoutLosslessGray12 && (context->ChunkWidth & 1) != 0 && context->ChunkWidth < context->Width)
    return kCodecBandNotMCUMultiple;
  return kCodecOk;
}

CodecStatus AllocLosslessRowBuffers(CodecContext* context) {
  CodecContext* c = context;
  const size_t values = static_cast<size_t>(LosslessLayoutComponents(c->LayoutWork)) * static_cast<size_t>(c->Width);
  CodecFree(c->LosslessRowBuffer);
  CodecFree(c->DecoderBuffers[0]);
  CodecFree(c->DecoderBuffers[1]);
  c->LosslessRowBuffer = CodecAllocZeroed(values, 4);
  c->DecoderBuffers[0] = CodecAllocZeroed(values, 4);
  // A chunk's pixels in the output format, at most three bytes each.
  const int32_t chunk = c->ChunkWidth < c->Width ? c->ChunkWidth : c->Width;
  c->DecoderBuffers[1] = CodecAllocZeroed(static_cast<size_t>(chunk) + 1, 3);
  if (c->LosslessRowBuffer == nullptr || c->DecoderBuffers[0] == nullptr || c->DecoderBuffers[1] == nullptr)
    return kCodecOutOfMemory;
  c->LosslessColumn = 0;
  c->LosslessColumnEnd = 0;
  return kCodecOk;
}

CodecStatus DecodeLosslessDiff(CodecContext* context, int32_t* result, const HuffmanDecodeTable* dc,
                               int32_t rowState, int32_t ra, int32_t rb, int32_t rc) {
  BitReader r = context->Reader;
  int32_t d = 0;
  const CodecStatus status = TakeDifference(context, r, dc, &d);
  if (status != kCodecOk) return status;
  context->Reader = r;
  int32_t selection = context->ScanSs;
  if (rowState & kRowStateFirstRow) {
    selection = 1;
    if (rowState & kRowStateRowStart) ra = Seed(context);
  } else if (rowState & kRowStateRowStart) {
    selection = 2;
  }
  *result = (Predict(selection, ra, rb, rc) + d) & kSampleMask;
  return kCodecOk;
}

CodecStatus DecodeLosslessDiffRun(CodecContext* context, int32_t* differences, int32_t* count,
                                  const HuffmanDecodeTable* dc) {
  BitReader r = context->Reader;
  const int32_t n = *count;
  int32_t i = 0;
  CodecStatus status = kCodecOk;
  while (i < n) {
    status = TakeDifference(context, r, dc, &differences[i]);
    if (status != kCodecOk) break;
    ++i;
    if (r.validBits <= 0) break;
  }
  context->Reader = r;
  *count = i;
  return status;
}

void UndoLosslessPrediction(CodecContext* context, int32_t* row, const int32_t* previous, int32_t count,
                            int32_t predictor) {
  if (count <= 0) return;
  const bool firstRow = (context->RowState & kRowStateFirstRow) != 0;
  int32_t i = 0;
  if ((context->RowState & kRowStateRowStart) != 0) {
    const int32_t base = firstRow || FreshRows(context) ? Seed(context) : previous[0];
    row[0] = (row[0] + base) & kSampleMask;
    i = 1;
  }
  const int32_t selection = firstRow ? 1 : predictor;
  for (; i < count; ++i) row[i] = (row[i] + Predict(selection, row[i - 1], previous[i], previous[i - 1])) & kSampleMask;
}

CodecStatus DecodeLosslessRowsSimple(CodecContext* context, uint8_t* const* rows) {
  CodecContext* c = context;
  int32_t* current = static_cast<int32_t*>(c->LosslessRowBuffer);
  const int32_t* previous = static_cast<const int32_t*>(c->DecoderBuffers[0]);
  const int32_t first = c->LosslessColumn;
  const int32_t end = c->LosslessColumnEnd;
  int32_t x = first;
  CodecStatus status = kCodecOk;
  while (x < end) {
    if (DataRanOut(c->Reader)) {
      c->DataEnded = 1;
      break;
    }
    status = ProcessRestartAndMarkers(c, x == 0 ? 1 : 0);
    if (status != kCodecOk || c->DataEnded) break;
    // A DHT among the markers derives the table anew: its block is taken after it.
    const HuffmanDecodeTable* dc = DCTableOf(c, c->ScanComponentIndex[0]);
    c->PassStart = 0;
    int32_t n = end - x;
    status = DecodeLosslessDiffRun(c, current + x, &n, dc);
    x += n;
    if (status != kCodecOk) break;
  }
  // The samples decoded so far are restored and written, whatever stopped the run.
  UndoLosslessPrediction(c, current + first, previous + first, x - first, c->ScanSs);
  if (x > first) c->RowState &= ~kRowStateRowStart;
  uint8_t* out = rows != nullptr ? rows[0] : nullptr;
  if (out != nullptr) PackRow(current + first, out, x - first, c->LayoutWork, 0, 7);
  if (status != kCodecOk) return status;
  AdvanceColumn(c, x, true);
  return kCodecOk;
}

CodecStatus DecodeLosslessRows(CodecContext* context, uint8_t* const* rows, const uint8_t* /*previous*/) {
  CodecContext* c = context;
  if (SimpleRouteFits(c) && forcedRoute.load(std::memory_order_relaxed) != kLosslessRouteGeneral)
    return DecodeLosslessRowsSimple(c, rows);
  const int32_t layout = c->LayoutWork;
  const int32_t n = LosslessLayoutComponents(layout);
  int32_t* current = static_cast<int32_t*>(c->LosslessRowBuffer);
  const int32_t* previous = static_cast<const int32_t*>(c->DecoderBuffers[0]);
  const int32_t scanComponents = c->ScanComponentCount < n ? c->ScanComponentCount : n;
  const HuffmanDecodeTable* dc[3] = {};
  int32_t index[3] = {};
  uint32_t mask = 0;
  for (int32_t k = 0; k < scanComponents; ++k) {
    index[k] = c->ScanComponentIndex[k] < n ? c->ScanComponentIndex[k] : n - 1;
    mask |= 1u << index[k];
  }
  const int32_t seed = Seed(c);
  const int32_t first = c->LosslessColumn;
  const int32_t end = c->LosslessColumnEnd;
  int32_t x = first;
  CodecStatus status = kCodecOk;
  for (; x < end; ++x) {
    if (DataRanOut(c->Reader)) {
      c->DataEnded = 1;
      break;
    }
    status = ProcessRestartAndMarkers(c, x == 0 ? 1 : 0);
    if (status != kCodecOk || c->DataEnded) break;
    // A DHT among the markers derives the tables anew: their blocks are taken after it.
    for (int32_t k = 0; k < scanComponents; ++k) dc[k] = DCTableOf(c, c->ScanComponentIndex[k]);
    c->PassStart = 0;
    // An interval's first sample starts from the seed, and the rest of its
    // row is a first row (T.81 H.1.2.1).
    if (BeginsInterval(c)) c->RowState |= kRowStateFirstRow | kRowStateRowStart;
    const ptrdiff_t at = static_cast<ptrdiff_t>(x) * n;
    for (int32_t k = 0; k < scanComponents && status == kCodecOk; ++k) {
      const int32_t i = index[k];
      const int32_t ra = x > 0 ? current[at - n + i] : 0;
      const int32_t rb = x == 0 && FreshRows(c) ? seed : previous[at + i];
      const int32_t rc = x > 0 ? previous[at - n + i] : 0;
      status = DecodeLosslessDiff(c, &current[at + i], dc[k], c->RowState, ra, rb, rc);
    }
    if (status != kCodecOk) break;
    c->RowState &= ~kRowStateRowStart;
  }
  uint8_t* out = rows != nullptr ? rows[0] : nullptr;
  if (out != nullptr) PackRow(current + static_cast<ptrdiff_t>(first) * n, out, x - first, layout, c->ScanAl, mask);
  if (status != kCodecOk) return status;
  AdvanceColumn(c, x, true);
  return kCodecOk;
}

CodecStatus DecodeLosslessChunk(CodecContext* context, int32_t chunkX, const int32_t rect[4],
                                uint8_t* const* rows) {
  CodecContext* c = context;
  const int32_t layout = c->LayoutWork;
  const int32_t samples = c->ChunkWidth < c->Width - chunkX ? c->ChunkWidth : c->Width - chunkX;
  if (samples <= 0) return kCodecOk;
  if (chunkX == 0) c->RowState |= kRowStateRowStart;
  c->LosslessColumn = chunkX;
  c->LosslessColumnEnd = chunkX + samples;

  const bool wanted = rect[kRectLeft] < rect[kRectRight] && rect[kRectTop] < rect[kRectBottom];
  const bool whole = wanted && rect[kRectLeft] == 0 && rect[kRectRight] >= samples;
  uint8_t* staged = static_cast<uint8_t*>(c->DecoderBuffers[1]);
  uint8_t* out = !wanted ? nullptr : whole ? rows[0] : staged;
  uint8_t* const outRows[1] = {out};

  const int32_t route = forcedRoute.load(std::memory_order_relaxed);
  const bool fast = route == kLosslessRouteChosen || route == kLosslessRouteFast ? FastRouteFits(c) : false;
  CodecStatus status;
  if (fast) {
    status = LosslessCoderTable[layout - kLayoutLosslessGray8](c, samples, outRows);
  } else {
    status = DecodeLosslessRows(c, outRows, nullptr);
  }
  if (wanted && !whole) CopyStagedPixels(layout, staged, rows[0], rect[kRectLeft], rect[kRectRight]);
  return status;
}

void PredictLosslessRow(int32_t* carry, int32_t* samples, int32_t count) {
  if (count <= 0) return;
  for (int32_t i = count - 1; i > 0; --i) samples[i] -= samples[i - 1];
  const int32_t first = samples[0];
  samples[0] -= *carry;
  *carry = first;
}

void PackLosslessRow(const int32_t* samples, uint8_t* destination, int32_t count, int32_t layout) {
  PackRow(samples, destination, count, layout, 0, 7);
}

void UnpackLosslessRow(int32_t* destination, const uint8_t* source, int32_t count, int32_t layout) {
  for (int32_t i = 0; i < count; ++i) {
    switch (layout) {
      case kLayoutLosslessGray8: destination[i] = source[i]; break;
      case kLayoutLosslessGray12: destination[i] = ReadGray12(source, i); break;
      case kLayoutLosslessGray16: destination[i] = source[2 * i] | (source[2 * i + 1] << 8); break;
      case kLayoutLosslessThree:
        for (int k = 0; k < 3; ++k) destination[3 * i + k] = source[3 * i + 2 - k];
        break;
      default: return;
    }
  }
}
