// What every colour converter into blocks shares: its call form, the flag
// word of the selector and the colour term tables of the plain converters.
//
// A converter turns the pixels of one MCU into level-shifted component
// samples, (sample - 2^(P-1)) * 2^(15-P) for precision P, 64 to a block in
// natural order, blocks in component order. It reads MCUWidth pixels from
// each of the MCUHeight row pointers and nothing else; it never allocates
// and never fails.
#pragma once

#include <array>
#include <cstdint>

struct CodecContext;

// (context, MCUHeight row pointers, block area). Plain converters write int32
// blocks, the SIMD and Int16 converters int16 blocks.
using ToBlocksConverter = void (*)(const CodecContext* context, const uint8_t* const* rows, void* blocks);

// The flag word between an MCU-row coder and SelectToBlocksConverter.
using ConverterFlags = uint32_t;
enum ConverterFlagBits : ConverterFlags {
  ConverterMaySIMD = 0x1,  // set by the caller: a SIMD converter may be chosen
  ConverterNarrow = 0x4,   // set by the selector: narrow 32-bit blocks to 16 bits
  Converter12Bit = 0x8,    // set by the caller for 12-bit samples (the DCT reads it)
};

// One entry of a colour term table: a channel byte's share of Y, Cb and Cr,
// each k * 128 * (v - 128) truncated toward zero.
struct ColorTerms {
  int16_t Y;
  int16_t Cb;
  int16_t Cr;
  int16_t Zero;
};

// Indexed by the channel byte; constant data, built at compile time.
extern const std::array<ColorTerms, 256> BlueTermTable;   // k = 0.114, 0.5, -0.081312
extern const std::array<ColorTerms, 256> GreenTermTable;  // k = 0.587, -0.331264, -0.418688
extern const std::array<ColorTerms, 256> RedTermTable;    // k = 0.299, -0.168736, 0.5

// Sample scale of 8-bit samples: (v - 128) * 128.
constexpr int32_t LevelShift8(int v) { return (v - 128) * 128; }
