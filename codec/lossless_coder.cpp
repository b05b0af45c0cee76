#include "codec/lossless_coder.h"

#include "codec/bit_writer.h"
#include "codec/block_coder.h"
#include "codec/scan_script.h"

using block_coder_detail::AccumulatorSink;
using block_coder_detail::CodedValue;
using block_coder_detail::CodeValue;

namespace {

// Room for one pixel's codes written without checks: three codes of at most
// 32 bits with up to 63 bits pending complete at most two words, each of
// which needs kStuffedWordBytes.
constexpr int32_t kPixelRoomBytes = 2 * kStuffedWordBytes;

// --- Sample layouts ---------------------------------------------------------

struct Gray8Samples {
  static constexpr int kComponents = 1;
  static constexpr int32_t kReset = 128;
  explicit Gray8Samples(const CodecContext*) {}
  void Read(const uint8_t* row, int32_t i, int32_t* s) const { s[0] = row[i]; }
};

// Two samples in three bytes. An even sample reads only the two bytes it
// occupies, so the last sample of an odd row reads nothing past the row.
struct Gray12Samples {
  static constexpr int kComponents = 1;
  static constexpr int32_t kReset = 2048;
  explicit Gray12Samples(const CodecContext*) {}
  void Read(const uint8_t* row, int32_t i, int32_t* s) const {
    const uint8_t* pair = row + static_cast<ptrdiff_t>(i >> 1) * 3;
    s[0] = (i & 1) != 0 ? (pair[1] | (pair[2] << 8)) >> 4 : pair[0] | ((pair[1] & 0x0F) << 8);
  }
};

struct Gray16Samples {
  static constexpr int kComponents = 1;
  static constexpr int32_t kReset = 32768;
  explicit Gray16Samples(const CodecContext*) {}
  void Read(const uint8_t* row, int32_t i, int32_t* s) const {
    const uint8_t* p = row + 2 * static_cast<ptrdiff_t>(i);
    s[0] = p[0] | (p[1] << 8);
  }
};

// Components R, G, B from the bytes 2, 1, 0 of each pixel.
struct BGRSamples {
  static constexpr int kComponents = 3;
  static constexpr int32_t kReset = 128;
  explicit BGRSamples(const CodecContext* context) : step(context->PixelCode) {}
  void Read(const uint8_t* row, int32_t i, int32_t* s) const {
    const uint8_t* p = row + static_cast<ptrdiff_t>(i) * step;
    s[0] = p[2];
    s[1] = p[1];
    s[2] = p[0];
  }
  int32_t step;
};

// Sample precision of each lossless layout.
int32_t LayoutPrecision(int32_t layout) {
  return layout == kLayoutLosslessGray12 ? 12 : layout == kLayoutLosslessGray16 ? 16 : 8;
}

// The samples of pixel i of a row in any lossless layout (the general coders).
void ReadPixel(const CodecContext* context, int32_t layout, const uint8_t* row, int32_t i, int32_t* s) {
  switch (layout) {
    case kLayoutLosslessGray8: Gray8Samples(context).Read(row, i, s); break;
    case kLayoutLosslessGray12: Gray12Samples(context).Read(row, i, s); break;
    case kLayoutLosslessGray16: Gray16Samples(context).Read(row, i, s); break;
    default: BGRSamples(context).Read(row, i, s); break;
  }
}

// --- Differences and codes ------------------------------------------------

// s - p modulo 2^16, as a signed 16-bit value (T.81 H.1.2.1).
inline int32_t Difference(int32_t s, int32_t p) {
  return static_cast<int32_t>(((static_cast<uint32_t>(s - p) & 0xFFFF) ^ 0x8000)) - 0x8000;
}

// A difference's code and extra bits as one value; its category 0..16
// (-32768 is category 16, which sends no extra bits).
struct LosslessCode {
  uint32_t value;
  int32_t length;
  int32_t category;
  bool missing;  // the table has no code for the category
};

inline LosslessCode CodeDifference(int32_t d, const HuffmanCode* codes) {
  const CodedValue v = CodeValue<false>(d);
  const HuffmanCode code = codes[v.category];
  return {(static_cast<uint32_t>(code.Code) << v.extra) | v.bits, code.Length + v.extra, v.category,
          code.Length == 0};
}

const HuffmanEncodeTable* ComponentDCTable(const CodecContext* context, int32_t component) {
  const TableSlotSet& dc = context->TableSlots[kTableClassDC];
  const int32_t slot = dc.ComponentSlot[component];
  if (slot < 0 || slot >= 4) return nullptr;
  return static_cast<const HuffmanEncodeTable*>(dc.Derived[2 * slot]);
}

bool Counting(const CodecContext* context) { return context->Scans[0].GatherStatistics != 0; }

// The counts of a counting pass: every component in the luminance DC array.
HuffmanNode* CategoryCounts(const CodecContext* context) { return context->Statistics.Arrays[0]; }

int32_t ResetValue(const CodecContext* context) {
  const int32_t bits = context->SampleBits;
  return bits >= 1 && bits <= 16 ? 1 << (bits - 1) : 0;
}

// --- Rows and restarts ----------------------------------------------------

// Whether the next pixel begins a restart interval (or the scan).
bool BeginsRestartInterval(const CodecContext* context) {
  return context->RestartInterval != 0 && context->RestartCountdown == context->RestartInterval;
}

// The first pixel of a row: predicted from the reset value in the band's
// first row and where a restart interval begins (the marker before it reset
// the decoder's predictors too), else from the first pixel of the row
// above, whose place it takes.
void StartRow(CodecContext* context, const int32_t* s, int32_t components, int32_t reset) {
  const bool firstRow = (context->RowState & kRowStateFirstRow) != 0;
  if (firstRow) {
    for (int32_t& p : context->DCPredictors) p = reset;
  }
  const bool fresh = firstRow || BeginsRestartInterval(context);
  for (int32_t k = 0; k < components; ++k) {
    context->DCPredictors[k] = fresh ? reset : context->LosslessRowStart[k];
    context->LosslessRowStart[k] = s[k];
  }
  context->RowState &= ~kRowStateRowStart;
}

// Counts one pixel against the restart interval. At its end RSTn is written
// (a counting pass writes nothing) and the predictors restart.
CodecStatus AdvanceLosslessRestart(CodecContext* context, bool counting) {
  if (context->RestartCountdown == 0 || --context->RestartCountdown != 0) return kCodecOk;
  context->RestartCountdown = context->RestartInterval;
  if (!counting) return EmitRestartMarker(context);
  context->NextRestartNumber = (context->NextRestartNumber + 1) & 7;
  RestartDCPredictors(context);
  return kCodecOk;
}

// The fast coders: the samples of each pixel are coded into the bit
// writer's window without checks while it has room for a pixel, and through
// the checked writer near its end.
template <class Samples>
CodecStatus EncodeRowFast(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  if (samples <= 0) return kCodecOk;
  constexpr int K = Samples::kComponents;
  const Samples reader(context);
  const HuffmanCode* codes[K];
  for (int k = 0; k < K; ++k) {
    const HuffmanEncodeTable* table = ComponentDCTable(context, k);
    if (table == nullptr) return kCodecBadDCTable;
    codes[k] = table->Codes;
  }
  const bool counting = Counting(context);
  HuffmanNode* counts = counting ? CategoryCounts(context) : nullptr;
  if (counting && counts == nullptr) return kCodecStatisticsUnavailable;

  int32_t* predictors = context->DCPredictors;
  const uint8_t* row = rows[0];
  BitWriter& w = context->Writer;
  AccumulatorSink sink{w.accumulator, w.freeBitCount, w.writePointer};
  auto store = [&]() {
    w.accumulator = sink.accumulator;
    w.freeBitCount = sink.freeBits;
    w.writePointer = sink.out;
  };
  auto load = [&]() { sink = AccumulatorSink{w.accumulator, w.freeBitCount, w.writePointer}; };

  for (int32_t i = 0; i < samples; ++i) {
    int32_t s[K];
    reader.Read(row, i, s);
    // Only a call's first pixel can begin a row.
    if (i == 0 && (context->RowState & kRowStateRowStart) != 0) StartRow(context, s, K, Samples::kReset);
    LosslessCode c[K];
    bool missing = false;
    for (int k = 0; k < K; ++k) {
      c[k] = CodeDifference(Difference(s[k], predictors[k]), codes[k]);
      predictors[k] = s[k];
      missing |= c[k].missing;
    }
    if (counting) {
      for (int k = 0; k < K; ++k) ++counts[c[k].category].Count;
    } else if (__builtin_expect(missing, 0)) {
      store();
      return kCodecBadDCTable;
    } else if (__builtin_expect(w.windowEnd - sink.out >= kPixelRoomBytes, 1)) {
      for (int k = 0; k < K; ++k) sink.Put(c[k].value, c[k].length);
    } else {
      store();
      for (int k = 0; k < K; ++k) {
        const CodecStatus status = PutBitsChecked(context, c[k].value, c[k].length);
        if (status != kCodecOk) return status;
      }
      load();
    }
    if (context->RestartCountdown != 0) {
      store();
      const CodecStatus status = AdvanceLosslessRestart(context, counting);
      if (status != kCodecOk) return status;
      load();
    }
  }
  store();
  context->RowState &= ~kRowStateFirstRow;
  return kCodecOk;
}

}  // namespace

LosslessRowCoder LosslessEncoderOf(int32_t layout) {
  switch (layout) {
    case kLayoutLosslessGray8: return LosslessEncodeGray8;
    case kLayoutLosslessGray12: return LosslessEncodeGray12;
    case kLayoutLosslessGray16: return LosslessEncodeGray16;
    case kLayoutLosslessThree: return LosslessEncodeBGR;
    default: return nullptr;
  }
}

CodecStatus CheckLosslessSettings(const CodecContext* context) {
  const int32_t layout = context->LayoutWork;
  if (!IsLosslessLayout(layout)) return kCodecUnknownLayout;
  // The coders read the layout's samples: the pixels must hold them (packed
  // YUV, two bytes a pixel, would be stepped over three at a time as BGR).
  const int32_t bits = context->BitsPerPixel;
  const bool pixelsFit = layout == kLayoutLosslessThree ? bits == 24 || bits == 32 : bits == LayoutPrecision(layout);
  if (!pixelsFit || context->SampleBits != LayoutPrecision(layout)) return kCodecUnsupportedBitDepth;
  return kCodecOk;
}

CodecStatus LosslessEncodeGray8(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return EncodeRowFast<Gray8Samples>(context, samples, rows);
}

CodecStatus LosslessEncodeGray12(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return EncodeRowFast<Gray12Samples>(context, samples, rows);
}

CodecStatus LosslessEncodeGray16(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return EncodeRowFast<Gray16Samples>(context, samples, rows);
}

CodecStatus LosslessEncodeBGR(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  return EncodeRowFast<BGRSamples>(context, samples, rows);
}

CodecStatus EncodeLosslessSample(CodecContext* context, int32_t sample, int32_t* predictor,
                                 const HuffmanEncodeTable* table) {
  if (table == nullptr) return kCodecBadDCTable;
  const LosslessCode c = CodeDifference(Difference(sample, *predictor), table->Codes);
  if (Counting(context)) {
    HuffmanNode* counts = CategoryCounts(context);
    if (counts == nullptr) return kCodecStatisticsUnavailable;
    ++counts[c.category].Count;
  } else {
    if (c.missing) return kCodecBadDCTable;
    const CodecStatus status = PutBits(context, c.value, c.length);
    if (status != kCodecOk) return status;
  }
  *predictor = sample;
  return kCodecOk;
}

CodecStatus EncodeLosslessDifferences(CodecContext* context, const int32_t* differences, int32_t count,
                                      const HuffmanEncodeTable* table) {
  if (count <= 0) return kCodecOk;
  if (table == nullptr) return kCodecBadDCTable;
  if (Counting(context)) {
    HuffmanNode* counts = CategoryCounts(context);
    if (counts == nullptr) return kCodecStatisticsUnavailable;
    for (int32_t i = 0; i < count; ++i) ++counts[CodeValue<false>(Difference(differences[i], 0)).category].Count;
    return kCodecOk;
  }
  CodeListPair* list = context->CodeList;
  const int32_t capacity = context->Width;
  if (list == nullptr || capacity <= 0) return kCodecBadArgument;
  for (int32_t start = 0; start < count; start += capacity) {
    const int32_t n = count - start < capacity ? count - start : capacity;
    int32_t bits = 0;
    for (int32_t i = 0; i < n; ++i) {
      const LosslessCode c = CodeDifference(Difference(differences[start + i], 0), table->Codes);
      if (c.missing) return kCodecBadDCTable;
      list[i].Value = c.value;
      list[i].Length = c.length;
      bits += c.length;
    }
    const CodecStatus status = WriteCodeList(context, list, n, bits);
    if (status != kCodecOk) return status;
  }
  return kCodecOk;
}

CodecStatus LosslessEncodeRowDifferences(CodecContext* context, int32_t samples, const uint8_t* row) {
  const int32_t layout = context->LayoutWork;
  if (!IsLosslessLayout(layout) || LosslessLayoutComponents(layout) != 1) return kCodecUnknownLayout;
  if (samples <= 0) return kCodecOk;
  int32_t* values = static_cast<int32_t*>(context->LosslessRowBuffer);
  if (values == nullptr || samples > context->Width) return kCodecBadArgument;
  for (int32_t i = 0; i < samples; ++i) ReadPixel(context, layout, row, i, &values[i]);

  if ((context->RowState & kRowStateRowStart) != 0) StartRow(context, values, 1, ResetValue(context));
  const int32_t predictor = context->DCPredictors[0];
  context->DCPredictors[0] = values[samples - 1];
  // From the end backwards, so that each sample is differenced against its
  // left neighbour before that one is replaced.
  for (int32_t i = samples - 1; i > 0; --i) values[i] -= values[i - 1];
  values[0] -= predictor;
  const CodecStatus status = EncodeLosslessDifferences(context, values, samples, ComponentDCTable(context, 0));
  if (status != kCodecOk) return status;
  context->RowState &= ~kRowStateFirstRow;
  return kCodecOk;
}

CodecStatus LosslessEncodeRow(CodecContext* context, int32_t samples, const uint8_t* const* rows) {
  const int32_t layout = context->LayoutWork;
  if (!IsLosslessLayout(layout)) return kCodecUnknownLayout;
  if (samples <= 0) return kCodecOk;
  if (context->RestartInterval == 0 && context->ScanComponents == 1)
    return LosslessEncodeRowDifferences(context, samples, rows[0]);

  const int32_t components = LosslessLayoutComponents(layout);
  const HuffmanEncodeTable* tables[3] = {};
  for (int32_t k = 0; k < components; ++k) tables[k] = ComponentDCTable(context, k);
  const bool counting = Counting(context);
  const int32_t reset = ResetValue(context);
  for (int32_t i = 0; i < samples; ++i) {
    int32_t s[3];
    ReadPixel(context, layout, rows[0], i, s);
    if ((context->RowState & kRowStateRowStart) != 0) StartRow(context, s, components, reset);
    for (int32_t k = 0; k < components; ++k) {
      const CodecStatus status = EncodeLosslessSample(context, s[k], &context->DCPredictors[k], tables[k]);
      if (status != kCodecOk) return status;
    }
    const CodecStatus status = AdvanceLosslessRestart(context, counting);
    if (status != kCodecOk) return status;
  }
  context->RowState &= ~kRowStateFirstRow;
  return kCodecOk;
}
