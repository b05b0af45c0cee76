// Test support for the entropy coder and segment writers: a context that
// writes into test memory through a destination like the memory
// destination (optionally lending short windows), guard bytes after the
// buffer, and a bit string that packs expected codes into stream bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/codec_context.h"
#include "codec/kernels/huffman_tables.h"
#include "codec/kernels/quant_tables.h"
#include "codec/output_stream.h"
#include "codec/sampling_layouts.h"
#include "codec/scan_script.h"
#include "codec/segment_writer.h"
#include "codec/standard_tables.h"

namespace entropy_test {

constexpr int32_t kGuardBytes = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Test memory behind a destination. Windows start at the committed end and
// reach to the capacity, or `windowLimit` bytes when that is set.
struct TestDestination {
  std::vector<uint8_t> memory;
  int32_t capacity = 0;
  int32_t windowLimit = 0;
  uint64_t position = 0;  // end of the committed bytes
  uint64_t highWater = 0;
  int32_t calls = 0;
};

inline TestDestination*& CurrentDestination() {
  static TestDestination* destination = nullptr;
  return destination;
}

inline CodecStatus TestDestinationCallback(CodecContext*, uint8_t** window, uint64_t position,
                                           int32_t* count, int32_t mode) {
  TestDestination& d = *CurrentDestination();
  ++d.calls;
  if (mode == 5) return kCodecOk;
  if (position != ~0ull) d.position = position;
  d.position += static_cast<uint64_t>(*count);
  if (d.position > static_cast<uint64_t>(d.capacity)) return kCodecOutputBufferFull;
  if (d.position > d.highWater) d.highWater = d.position;
  int32_t room = d.capacity - static_cast<int32_t>(d.position);
  if (d.windowLimit > 0 && room > d.windowLimit) room = d.windowLimit;
  *window = d.memory.data() + d.position;
  *count = room;
  return kCodecOk;
}

// A context with the defaults of a layout writing into `capacity` bytes.
class TestStream {
 public:
  explicit TestStream(int32_t capacity, int32_t windowLimit = 0, int32_t layout = 1)
      : context_(AllocCodecContext()) {
    SetCodecDefaults(context_, layout);
    destination_.memory.assign(static_cast<size_t>(capacity) + kGuardBytes, kGuardByte);
    destination_.capacity = capacity;
    destination_.windowLimit = windowLimit;
    previous_ = CurrentDestination();
    CurrentDestination() = &destination_;
    context_->DestinationCallback = TestDestinationCallback;
  }
  ~TestStream() {
    CurrentDestination() = previous_;
    FreeCodecContext(context_);
    FreeRawBlock(context_);
  }
  TestStream(const TestStream&) = delete;
  TestStream& operator=(const TestStream&) = delete;

  CodecContext* context() const { return context_; }
  CodecContext* operator->() const { return context_; }
  TestDestination& destination() { return destination_; }

  // Arms the bit writer with stuffing on, as the driver does for coding.
  CodecStatus StartCoding() {
    context_->Writer.stuffBytes = 1;
    return StartBitWriter(context_);
  }

  // Ends the coding as the driver ends an image: the bits flushed and
  // committed, then the window handed to the destination.
  CodecStatus Finish() {
    const CodecStatus status = FinishBitWriter(context_);
    if (status != kCodecOk) return status;
    return OutputControl(context_, nullptr, 0, nullptr, kOutputFlush);
  }

  // The bytes handed to the destination.
  std::vector<uint8_t> Committed() const {
    return std::vector<uint8_t>(destination_.memory.begin(),
                                destination_.memory.begin() + static_cast<long>(destination_.highWater));
  }
  // Everything in the buffer up to `n` bytes (committed or only written).
  std::vector<uint8_t> Prefix(size_t n) const {
    return std::vector<uint8_t>(destination_.memory.begin(), destination_.memory.begin() + static_cast<long>(n));
  }
  bool GuardIntact() const {
    for (size_t i = static_cast<size_t>(destination_.capacity); i < destination_.memory.size(); ++i) {
      if (destination_.memory[i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  CodecContext* context_;
  TestDestination destination_;
  TestDestination* previous_ = nullptr;
};

// Expected entropy-coded data: bits appended in order, packed into bytes with
// 1-bit padding and a 0x00 after every 0xFF.
class BitString {
 public:
  BitString& Append(uint32_t value, int32_t n) {
    for (int32_t i = n - 1; i >= 0; --i) bits_.push_back(((value >> i) & 1) ? '1' : '0');
    return *this;
  }
  BitString& Append(const HuffmanCode& code) { return Append(static_cast<uint32_t>(code.Code), code.Length); }
  std::vector<uint8_t> Bytes(bool stuff = true) const {
    std::string padded = bits_;
    while (padded.size() % 8 != 0) padded.push_back('1');
    std::vector<uint8_t> out;
    for (size_t i = 0; i < padded.size(); i += 8) {
      const uint8_t b = static_cast<uint8_t>(std::stoi(padded.substr(i, 8), nullptr, 2));
      out.push_back(b);
      if (b == 0xFF && stuff) out.push_back(0);
    }
    return out;
  }

 private:
  std::string bits_;
};

// A lossless difference as T.81 codes it: its category's code, then for
// categories 1..15 the low bits of the difference (less one when negative).
inline void AppendDifference(BitString& bits, const HuffmanEncodeTable& table, int32_t d) {
  const uint32_t magnitude = static_cast<uint32_t>(d < 0 ? -d : d);
  int32_t category = 0;
  while (category < 16 && (magnitude >> category) != 0) ++category;
  bits.Append(table.Codes[category]);
  if (category >= 1 && category <= 15) bits.Append(static_cast<uint32_t>(d < 0 ? d - 1 : d), category);
}

// The encode tables of the Annex K tables.
struct StandardEncodeTables {
  HuffmanEncodeTable lumaDC, lumaAC, chromaDC, chromaAC;
  StandardEncodeTables() {
    BuildHuffmanEncodeTable(reinterpret_cast<const uint8_t*>(&AnnexKLuminanceDC), &lumaDC);
    BuildHuffmanEncodeTable(reinterpret_cast<const uint8_t*>(&AnnexKLuminanceAC), &lumaAC);
    BuildHuffmanEncodeTable(reinterpret_cast<const uint8_t*>(&AnnexKChrominanceDC), &chromaDC);
    BuildHuffmanEncodeTable(reinterpret_cast<const uint8_t*>(&AnnexKChrominanceAC), &chromaAC);
  }
};

// A context as the compress entry and the driver leave it before the header:
// the layout's default source tables, quantisation scaled by `factor`, the
// frame size, the component geometry's count and the scan script.
inline void PrepareFrame(TestStream& stream, int32_t width, int32_t height, int32_t factor,
                  uint32_t flags = kFlagNoDHT) {
  CodecContext* c = stream.context();
  c->Width = c->BandWidth = width;
  c->Height = c->BandHeight = height;
  c->CodecFlags |= flags;
  c->QualityFactor = factor;
  const LayoutTableSet& set = LayoutTableSets[c->SamplingLayoutIndex];
  c->ScanComponents = set.ComponentCount;
  for (int32_t i = 0; i < set.ComponentCount; ++i) {
    c->DCTableRef[i] = set.DCRefs[i];
    c->ACTableRef[i] = set.ACRefs[i];
  }
  if ((flags & kFlagLossless) == 0) {
    // Components with the same base share a scaled slot, as the driver does.
    int32_t slots = 0;
    for (int32_t i = 0; i < set.ComponentCount; ++i) {
      int32_t slot = -1;
      for (int32_t j = 0; j < i; ++j) {
        if (set.QuantRefs[j] == set.QuantRefs[i]) slot = j;
      }
      if (slot < 0) {
        EXPECT_EQ(ScaleQuantTable(set.QuantRefs[i], factor, &c->QuantTables[slots]), kCodecOk);
        c->QuantTableRef[i] = c->QuantTables[slots++].Values;
      } else {
        c->QuantTableRef[i] = c->QuantTableRef[slot];
      }
    }
  }
  EXPECT_EQ(SetupScanScript(c), kCodecOk);
}

}  // namespace entropy_test
