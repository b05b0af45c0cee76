// The records that a CodecContext embeds: table slots, the stream window,
// the bit-level coder states, scan records and symbol statistics. Each is
// used by the stage named beside it; they live here so that the context is
// one complete type.
#pragma once
#include <cstdint>

// Table classes, as DQT (0) and the two DHT classes (1 DC, 2 AC) order them here.
enum : int32_t {
  kTableClassQuant = 0,
  kTableClassDC = 1,
  kTableClassAC = 2,
  kTableClassCount = 3,
};

constexpr int32_t kMaxComponents = 4;
constexpr int32_t kBlockCoefficients = 64;

// Byte sizes of one source table of each class: 64 int32 bases; BITS plus at
// most 17 DC categories (0..16); BITS plus all 256 run/size symbols.
constexpr int32_t kQuantSourceBytes = 256;
constexpr int32_t kDCSourceBytes = 33;
constexpr int32_t kACSourceBytes = 272;
constexpr int32_t kMaxDCSymbols = 17;
constexpr int32_t kMaxACSymbols = 256;

// 64 quantisation values in zigzag order (the scaled table of a component).
struct QuantTable {
  int32_t Values[64];
};

// A Huffman table as a DHT segment carries it: 16 code-length counts (BITS)
// followed by the symbols in code order (HUFFVAL).
struct HuffmanTableSpec {
  uint8_t Counts[16];
  uint8_t Symbols[kMaxACSymbols];
};
struct DCHuffmanTableSpec {
  uint8_t Counts[16];
  uint8_t Symbols[kMaxDCSymbols];
};
static_assert(sizeof(HuffmanTableSpec) == kACSourceBytes, "AC table size");
static_assert(sizeof(DCHuffmanTableSpec) == kDCSourceBytes, "DC table size");

// The working tables of one class, shared among components whose sources are
// byte-identical. Several entries may hold the same block; it is freed once.
struct TableSlotSet {
  int32_t SourceCount;      // distinct source tables held
  int32_t TableSize;        // bytes of one source table of the class
  void* Sources[4];         // heap copies of the distinct source tables
  void* Derived[8];         // two per source: encode direction, decode direction
  int32_t ComponentSlot[4]; // per component, the slot of its table
};

// A window of bytes lent by a stream callback. The stream position is
// WindowPosition + (WindowLength - WindowRemaining).
struct StreamWindow {
  uint64_t WindowPosition;  // stream offset of the window's first byte
  uint8_t* WindowBase;      // the window, as the callback lent it
  uint8_t* WindowCurrent;   // next byte to write (or read)
  int32_t WindowLength;     // bytes in the window; 0 = no window yet
  int32_t WindowRemaining;  // bytes after WindowCurrent
};

// Bit-level state of the entropy encoder (codec/bit_writer.h). The
// accumulator is 64 bits wide so that whole 8-byte words reach the output.
struct BitWriter {
  int32_t freeBitCount;     // unfilled low bit positions of the accumulator; 64 when empty
  uint64_t accumulator;     // new bits enter at the low end
  uint8_t* writePointer;
  uint8_t* windowStart;
  uint8_t* windowEnd;
  int32_t stuffBytes;       // 1 while coding: a 0x00 follows every 0xFF
};

// One entry of a block's code list: the code bits and their count.
struct CodeListPair {
  uint32_t Value;
  int32_t Length;
};
constexpr int32_t kCodeListPairs = 128;   // enough for one block
constexpr int32_t kCodeListBlockBytes = 1056;  // 128 pairs plus room to align to 32

// Bit-level state of the entropy decoder.
struct BitReader {
  uint32_t bitBuffer;       // next bits, most significant first
  const uint8_t* readPointer;
  const uint8_t* windowStart;
  const uint8_t* windowEnd;
  int32_t endOfData;        // also the mode word of the input window request
  int32_t markerSeen;
  int32_t validBits;
  int32_t freeBits;         // always 32 - validBits
};

// One scan of an image.
struct ScanSpec {
  int32_t ComponentIndex[4];
  int32_t Ns;               // components in the scan, 1..4
  int32_t Ss, Se;           // spectral band; lossless: Ss is the predictor
  int32_t Ah, Al;           // successive-approximation bit positions
  int32_t GatherStatistics; // 1: count symbols, write nothing
};
constexpr int32_t kMaxScans = 10;
typedef ScanSpec ScanScript[kMaxScans];

// A node of a Huffman code tree; in a statistics array record k is the leaf
// of symbol k.
struct HuffmanNode {
  int32_t Parent, Left, Right;  // -1 = none
  int32_t Count;
  int32_t Depth;
  int32_t Symbol;
};
constexpr int32_t kStatisticsNodes = 256;
constexpr int32_t kHuffmanWorkNodes = 512;

// Symbol counts of a counting pass: DC luminance, DC chrominance, AC
// luminance, AC chrominance; each a heap array of kStatisticsNodes records.
struct HuffmanStatistics {
  HuffmanNode* Arrays[4];
  int32_t InUse[4];
};

// The whole-image coefficient store (its own stage defines it).
struct MappedBuffer;
