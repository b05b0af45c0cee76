// Test support for the decoder's input: a scripted source that lends a
// stream n bytes at a time (each window a heap block of exactly its size,
// freed at the next call, so that a read outside a window or after its time
// is a sanitizer error) and records what is asked; a context set up as the
// decoder's start step sets it up; a builder of JPEG streams; and the MCU
// loop of a sequential scan, as the driver runs it, collecting the blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/codec_context.h"
#include "codec/codec_heap.h"
#include "codec/block_coder.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/standard_tables.h"
#include "decoder/bit_reader.h"
#include "decoder/block_decoder.h"
#include "decoder/decoder_tables.h"
#include "decoder/header_reader.h"
#include "decoder/input_stream.h"
#include "decoder/marker_reader.h"
#include "tests/codec/entropy/entropy_test_support.h"

namespace decoder_test {

using Bytes = std::vector<uint8_t>;
using Block = std::array<int16_t, 64>;
using Coefficients = std::array<int32_t, 64>;  // zigzag order

// The blocks coded by the encoder's block coder with the given tables.
inline Bytes EncodeBlocks(const std::vector<Coefficients>& blocks, const uint8_t* dcSpec, const uint8_t* acSpec) {
  HuffmanEncodeTable dc, ac;
  EXPECT_EQ(BuildHuffmanEncodeTable(dcSpec, &dc), kCodecOk);
  EXPECT_EQ(BuildHuffmanEncodeTable(acSpec, &ac), kCodecOk);
  entropy_test::TestStream stream(static_cast<int32_t>(blocks.size()) * 600 + 64);
  EXPECT_EQ(stream.StartCoding(), kCodecOk);
  int32_t predictor = 0;
  for (const Coefficients& block : blocks) {
    EXPECT_EQ(EncodeBlockInt32(stream.context(), block.data(), &predictor, &dc, &ac), kCodecOk);
  }
  EXPECT_EQ(stream.Finish(), kCodecOk);
  return stream.Committed();
}

struct SourceRequest {
  uint64_t position;  // kNoPosition: continue
  int32_t count;      // bytes asked
};

// What the source does at one call instead of lending bytes.
enum class Fault { None, Status, NullWindow, EmptyWithEnd };

class ScriptedSource {
 public:
  explicit ScriptedSource(const Bytes& stream, int32_t chunk = 0)
      : size_(stream.size()), data_(new uint8_t[stream.size() ? stream.size() : 1]), chunk_(chunk) {
    if (!stream.empty()) std::memcpy(data_.get(), stream.data(), stream.size());
  }

  // Call `call` (0-based) answers with the fault instead.
  void FailAt(int32_t call, Fault fault, CodecStatus status = -1000) {
    failCall_ = call;
    fault_ = fault;
    failStatus_ = status;
  }
  // Lend the last window with the end flag set.
  void SetEndFlag() { endFlag_ = true; }
  void SetChunk(int32_t chunk) { chunk_ = chunk; }

  const std::vector<SourceRequest>& requests() const { return requests_; }
  uint64_t position() const { return position_; }

  CodecStatus Lend(uint8_t** window, uint64_t position, int32_t* count, int32_t* end) {
    const int32_t call = static_cast<int32_t>(requests_.size());
    requests_.push_back({position, *count});
    window_.reset();
    if (call == failCall_) {
      switch (fault_) {
        case Fault::Status: return failStatus_;
        case Fault::NullWindow:
          *window = nullptr;
          return kCodecOk;
        case Fault::EmptyWithEnd:
          window_.reset(new uint8_t[1]);
          *window = window_.get();
          *count = 0;
          *end = 1;
          return kCodecOk;
        case Fault::None: break;
      }
    }
    if (position != kNoPosition) position_ = position < size_ ? position : size_;
    uint64_t n = static_cast<uint64_t>(*count < 0 ? 0 : *count);
    if (chunk_ > 0 && n > static_cast<uint64_t>(chunk_)) n = static_cast<uint64_t>(chunk_);
    if (n > size_ - position_) n = size_ - position_;
    // An empty window still points at a block of its own: reading it is an error.
    window_.reset(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(window_.get(), data_.get() + position_, n);
    *window = window_.get();
    *count = static_cast<int32_t>(n);
    position_ += n;
    if (endFlag_ && n > 0 && position_ == size_) *end = 1;
    return kCodecOk;
  }

 private:
  uint64_t size_;
  std::unique_ptr<uint8_t[]> data_;
  std::unique_ptr<uint8_t[]> window_;
  int32_t chunk_;
  uint64_t position_ = 0;
  std::vector<SourceRequest> requests_;
  int32_t failCall_ = -1;
  Fault fault_ = Fault::None;
  CodecStatus failStatus_ = 0;
  bool endFlag_ = false;
};

// The source of each live context (tests may hold several at once).
inline std::vector<std::pair<const CodecContext*, ScriptedSource*>>& Sources() {
  static std::vector<std::pair<const CodecContext*, ScriptedSource*>> sources;
  return sources;
}

inline CodecStatus ScriptedSourceCallback(CodecContext* context, uint8_t** window,
                                          uint64_t position, int32_t* count, int32_t* end) {
  for (const auto& entry : Sources()) {
    if (entry.first == context) return entry.second->Lend(window, position, count, end);
  }
  ADD_FAILURE() << "no source for the context";
  return kCodecBadArgument;
}

// A context reading `stream` through a scripted source, as the entry and the
// start step leave it before the headers are read: the defaults, the work
// buffer, the references on the context's own table slots, the stream
// window empty, read-ahead 1,048,576 and an unlimited input budget.
class DecoderContext {
 public:
  explicit DecoderContext(const Bytes& stream, int32_t chunk = 0)
      : source_(stream, chunk), context_(AllocCodecContext()) {
    Sources().push_back({context_, &source_});
    CodecContext* c = context_;
    SetCodecDefaults(c, 0);
    c->DensityUnit = 3;
    c->ScanCountRequest = 1;
    c->BufferBytes = 0x7FFFFFFF;
    c->PassStart = 1;
    c->DecoderWorkBuffer = static_cast<uint8_t*>(CodecAlloc(kDecoderWorkBufferBytes));
    c->SourceCallback = ScriptedSourceCallback;
    for (int32_t i = 0; i < 4; ++i) {
      c->QuantTableRef[i] = c->QuantTables[i].Values;
      c->DCTableRef[i] = reinterpret_cast<const uint8_t*>(&c->DCTableSpecs[i]);
      c->ACTableRef[i] = reinterpret_cast<const uint8_t*>(&c->ACTableSpecs[i]);
    }
    c->ReadAhead = kInputReadAhead;
    c->InputBudget = 0x7FFFFFFF;
  }
  ~DecoderContext() {
    auto& sources = Sources();
    for (size_t i = 0; i < sources.size(); ++i) {
      if (sources[i].first == context_) sources.erase(sources.begin() + static_cast<long>(i));
    }
    FreeCodecContext(context_);
    FreeRawBlock(context_);
  }
  DecoderContext(const DecoderContext&) = delete;
  DecoderContext& operator=(const DecoderContext&) = delete;

  CodecContext* context() const { return context_; }
  CodecContext* operator->() const { return context_; }
  ScriptedSource& source() { return source_; }

 private:
  ScriptedSource source_;
  CodecContext* context_;
};

// --- Streams ------------------------------------------------------------

inline void Put16(Bytes& b, int32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct FrameComponent {
  int32_t id, h, v, tq;
};
struct ScanComponent {
  int32_t id, td, ta;
};

// A JPEG stream assembled segment by segment.
class StreamBuilder {
 public:
  StreamBuilder& Raw(const Bytes& bytes) {
    Append(bytes_, bytes);
    return *this;
  }
  StreamBuilder& Marker(uint8_t code) { return Raw({0xFF, code}); }
  StreamBuilder& SOI() { return Marker(0xD8); }
  StreamBuilder& EOI() { return Marker(0xD9); }
  StreamBuilder& Segment(uint8_t code, const Bytes& payload) {
    Marker(code);
    Put16(bytes_, static_cast<int32_t>(payload.size()) + 2);
    return Raw(payload);
  }
  StreamBuilder& SOF(uint8_t code, int32_t precision, int32_t height, int32_t width,
                     const std::vector<FrameComponent>& components) {
    Bytes p{static_cast<uint8_t>(precision)};
    Put16(p, height);
    Put16(p, width);
    p.push_back(static_cast<uint8_t>(components.size()));
    for (const FrameComponent& f : components) {
      p.push_back(static_cast<uint8_t>(f.id));
      p.push_back(static_cast<uint8_t>((f.h << 4) | f.v));
      p.push_back(static_cast<uint8_t>(f.tq));
    }
    return Segment(code, p);
  }
  StreamBuilder& SOS(const std::vector<ScanComponent>& components, int32_t ss = 0,
                     int32_t se = 63, int32_t ah = 0, int32_t al = 0) {
    Bytes p{static_cast<uint8_t>(components.size())};
    for (const ScanComponent& s : components) {
      p.push_back(static_cast<uint8_t>(s.id));
      p.push_back(static_cast<uint8_t>((s.td << 4) | s.ta));
    }
    p.push_back(static_cast<uint8_t>(ss));
    p.push_back(static_cast<uint8_t>(se));
    p.push_back(static_cast<uint8_t>((ah << 4) | al));
    return Segment(0xDA, p);
  }
  // One 8-bit table of value `value`, or the given zigzag values.
  StreamBuilder& DQT(int32_t id, int32_t value) { return DQT(id, std::vector<int32_t>(64, value)); }
  StreamBuilder& DQT(int32_t id, const std::vector<int32_t>& values) {
    Bytes p{static_cast<uint8_t>(id)};
    for (int32_t v : values) p.push_back(static_cast<uint8_t>(v));
    return Segment(0xDB, p);
  }
  // Tables in DHT form (16 counts, then the symbols), each with its selector.
  StreamBuilder& DHT(const std::vector<std::pair<int32_t, const uint8_t*>>& tables) {
    Bytes p;
    for (const auto& t : tables) {
      p.push_back(static_cast<uint8_t>(t.first));
      int32_t n = 0;
      for (int32_t i = 0; i < 16; ++i) n += t.second[i];
      p.insert(p.end(), t.second, t.second + 16 + n);
    }
    return Segment(0xC4, p);
  }
  // The Annex K luminance tables as DC 0 and AC 0, the chrominance as 1.
  StreamBuilder& StandardDHT() {
    return DHT({{0x00, AnnexKLuminanceDC.Counts},
                {0x10, AnnexKLuminanceAC.Counts},
                {0x01, AnnexKChrominanceDC.Counts},
                {0x11, AnnexKChrominanceAC.Counts}});
  }
  StreamBuilder& DRI(int32_t interval) {
    Bytes p;
    Put16(p, interval);
    return Segment(0xDD, p);
  }
  const Bytes& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

// SOI, DQT (all 1), SOF0 of one 8 x 8 gray component, the standard DHT, SOS.
inline StreamBuilder GrayHeader(int32_t width = 8, int32_t height = 8) {
  StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC0, 8, height, width, {{1, 1, 1, 0}}).StandardDHT().SOS({{1, 0, 0}});
  return b;
}

// --- The MCU loop ----------------------------------------------------------

// The derived decode table of component i.
inline const HuffmanDecodeTable* DecodeTableOf(const CodecContext* c, int32_t tableClass, int32_t i) {
  return static_cast<const HuffmanDecodeTable*>(DerivedOf(c, tableClass, i));
}

// Which block decoder the loop calls.
enum class Decoder { Choose, Checked, Fast };

inline CodecStatus DecodeOneBlock(CodecContext* c, Decoder decoder, int16_t* block, int32_t component) {
  const HuffmanDecodeTable* dc = DecodeTableOf(c, kTableClassDC, component);
  const HuffmanDecodeTable* ac = DecodeTableOf(c, kTableClassAC, component);
  int32_t* predictor = &c->DCPredictors[component];
  const BitReader& r = c->Reader;
  if (c->Precision == 12) return DecodeBlock12(c, block, predictor, dc, ac);
  if (decoder == Decoder::Fast ||
      (decoder == Decoder::Choose && r.windowEnd - r.readPointer >= kFastDecodeWindowBytes)) {
    return DecodeBlockFast(c, block, predictor, dc, ac, DerivedValueTableOf(c, kTableClassDC, component),
                           DerivedValueTableOf(c, kTableClassAC, component));
  }
  return DecodeBlockChecked(c, block, predictor, dc, ac);
}

// The restart bookkeeping before an MCU, as the driver does it: fill bytes
// passed 16 bits at a time, markers read at restart points (or once the
// bits run out), predictors reset after them.
inline CodecStatus BeforeMCU(CodecContext* c) {
  BitReader& r = c->Reader;
  const int32_t interval = c->ScanRestartInterval;
  while (!r.markerSeen && (r.bitBuffer >> 16) == 0xFFFF) {
    const CodecStatus status = FillBitReader(c);
    if (status != kCodecOk) return status;
  }
  const bool due = interval != 0 && c->RestartMCUCount % interval == 0;
  if (r.markerSeen && (r.validBits <= 0 || due)) {
    int32_t marker = 0;
    int32_t tables = 0;
    CodecStatus status = ReadMarkers(c, &marker, due ? 1 : 0, &tables);
    if (status != kCodecOk) return status;
    if (c->DataEnded) return kCodecOk;
    status = ResumeBitReader(c);
    if (status != kCodecOk) return status;
    for (int32_t& p : c->DCPredictors) p = 0;
  } else if (due && c->RestartMCUCount != 0) {
    ADD_FAILURE() << "no restart marker after " << c->RestartMCUCount << " MCUs";
    return kCodecRestartOutOfSequence;
  }
  c->RestartMCUCount += 1;
  if (c->RestartMCUCount > interval) c->RestartMCUCount -= interval;
  return kCodecOk;
}

// The scan's start: a fresh reader window and bit buffer, restart state reset.
inline CodecStatus StartScan(CodecContext* c) {
  CodecStatus status = RefillInputWindow(c);
  if (status == kCodecOk) status = ResumeBitReader(c);
  for (int32_t& p : c->DCPredictors) p = 0;
  c->ScanRestartInterval = c->RestartInterval;
  c->AlternateRestartIndex = c->ExpectedRestartIndex;
  c->ExpectedRestartIndex = 0;
  c->RestartMCUCount = 0;
  return status;
}

// Every block of the first scan (sequential, after ReadJPEGHeaders), MCU by
// MCU in scan order. Derives the decode tables first.
inline CodecStatus DecodeScan(CodecContext* c, Decoder decoder, std::vector<Block>* blocks) {
  c->ScanComponents = c->ComponentCount;
  CodecStatus status = DeriveDecoderHuffmanTables(c);
  if (status != kCodecOk) return status;
  int32_t hmax = 1, vmax = 1;
  for (int32_t i = 0; i < c->ComponentCount; ++i) {
    hmax = std::max(hmax, c->HSampling[i]);
    vmax = std::max(vmax, c->VSampling[i]);
  }
  const bool interleaved = c->ScanComponentCount > 1;
  int32_t across, down;
  if (interleaved) {
    across = (c->Width + 8 * hmax - 1) / (8 * hmax);
    down = (c->Height + 8 * vmax - 1) / (8 * vmax);
  } else {
    const int32_t i = c->ScanComponentIndex[0];
    const int32_t w = (c->Width * c->HSampling[i] + hmax - 1) / hmax;
    const int32_t h = (c->Height * c->VSampling[i] + vmax - 1) / vmax;
    across = (w + 7) / 8;
    down = (h + 7) / 8;
  }
  status = StartScan(c);
  for (int32_t m = 0; status == kCodecOk && m < across * down && !c->DataEnded; ++m) {
    status = BeforeMCU(c);
    for (int32_t k = 0; status == kCodecOk && !c->DataEnded && k < c->ScanComponentCount; ++k) {
      const int32_t i = c->ScanComponentIndex[k];
      const int32_t n = interleaved ? c->HSampling[i] * c->VSampling[i] : 1;
      for (int32_t b = 0; status == kCodecOk && b < n; ++b) {
        Block block{};
        status = DecodeOneBlock(c, decoder, block.data(), i);
        blocks->push_back(block);
      }
    }
  }
  return status;
}

}  // namespace decoder_test
