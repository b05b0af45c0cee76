#include "codec/sampling_layouts.h"

#include "codec/standard_tables.h"

// H factors, V factors, components, MCU width, MCU height.
const SamplingLayout SamplingLayoutTable[kSamplingLayoutCount] = {
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},     // 0 gray
    {{2, 1, 1, 0}, {1, 1, 1, 0}, 3, 16, 8},    // 1 YCbCr 4:2:2
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 8, 8},     // 2 YCbCr 4:4:4
    {{2, 1, 1, 0}, {2, 1, 1, 0}, 3, 16, 16},   // 3 YCbCr 4:2:0
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 32, 8},    // 4 custom, no converter
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 8, 16},    // 5 custom, no converter
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 8, 8},     // 6 untransformed RGB; spare
    {{1, 1, 1, 1}, {1, 1, 1, 1}, 4, 8, 8},     // 7 four components; spare
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},     // 8 12-bit gray
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},     // 9 lossless 8-bit gray
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},     // 10 lossless 12-bit gray
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},     // 11 lossless 16-bit gray
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 1, 1},     // 12 lossless three components
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},     // 13 spare slot
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},     // 14 Annex K table set
    {{2, 1, 1, 2}, {2, 1, 1, 2}, 4, 16, 16},   // 15 four components
    {{2, 1, 1, 2}, {1, 1, 1, 1}, 4, 16, 8},    // 16 four components
};

namespace {

const uint8_t* const kLumaDC = AnnexKLuminanceDC.Counts;
const uint8_t* const kChromaDC = AnnexKChrominanceDC.Counts;
const uint8_t* const kLumaAC = AnnexKLuminanceAC.Counts;
const uint8_t* const kChromaAC = AnnexKChrominanceAC.Counts;

}  // namespace

#define OWN_THREE                                                                       \
  3, {OwnLuminanceQuantBase, OwnChrominanceQuantBase, OwnChrominanceQuantBase, nullptr}, \
      {kLumaDC, kChromaDC, kChromaDC, nullptr}, {kLumaAC, kChromaAC, kChromaAC, nullptr}
#define OWN_FOUR                                                                                   \
  4, {OwnLuminanceQuantBase, OwnChrominanceQuantBase, OwnChrominanceQuantBase, OwnLuminanceQuantBase}, \
      {kLumaDC, kChromaDC, kChromaDC, kLumaDC}, {kLumaAC, kChromaAC, kChromaAC, kLumaAC}

// Component count, quantisation, DC and AC sources per layout.
const LayoutTableSet LayoutTableSets[kSamplingLayoutCount] = {
    {1, {OwnLuminanceQuantBase}, {kLumaDC}, {kLumaAC}},    // 0
    {OWN_THREE},                                          // 1
    {OWN_THREE},                                          // 2
    {OWN_THREE},                                          // 3
    {OWN_THREE},                                          // 4
    {OWN_THREE},                                          // 5
    {OWN_THREE},                                          // 6
    {OWN_FOUR},                                           // 7
    {1, {OwnLuminanceQuantBase}, {LosslessDC17.Counts}, {AC12BitTable.Counts}},  // 8
    {1, {nullptr}, {LosslessDC9.Counts}, {nullptr}},      // 9
    {1, {nullptr}, {LosslessDC13.Counts}, {nullptr}},     // 10
    {1, {nullptr}, {LosslessDC17.Counts}, {nullptr}},     // 11
    {3, {nullptr}, {LosslessDC9.Counts, LosslessDC9.Counts, LosslessDC9.Counts}, {nullptr}},  // 12
    {OWN_THREE},                                          // 13
    {3, {AnnexKLuminanceQuant, AnnexKChrominanceQuant, AnnexKChrominanceQuant, nullptr},
     {kLumaDC, kChromaDC, kChromaDC, nullptr}, {kLumaAC, kChromaAC, kChromaAC, nullptr}},  // 14
    {OWN_FOUR},                                           // 15
    {OWN_FOUR},                                           // 16
};

#undef OWN_THREE
#undef OWN_FOUR

// Bits, extra bits, components, pixel code.
const InputPixelFormat InputPixelFormatTable[kInputPixelFormatCount] = {
    {{8, 0, 0, 0}, {0, 0, 0, 0}, 1, 1},      // 0 8-bit gray
    {{16, 0, 0, 0}, {0, 0, 0, 0}, 1, 2},     // 1 one 16-bit component
    {{8, 8, 8, 0}, {0, 0, 0, 0}, 3, 3},      // 2 24-bit BGR
    {{8, 8, 8, 0}, {0, 0, 8, 0}, 3, 4},      // 3 32-bit BGRx
    {{1, 1, 1, 0}, {1, 0, 0, 0}, 3, 10},     // 4 4-bit pixel
    {{8, 8, 8, 8}, {0, 0, 0, 0}, 4, 4},      // 5 four 8-bit channels
    {{12, 0, 0, 0}, {0, 0, 0, 0}, 1, 11},    // 6 12-bit gray
    {{16, 0, 0, 0}, {0, 0, 0, 0}, 1, 2},     // 7 16-bit gray
    {{8, 8, 8, 0}, {0, 0, 0, 0}, 3, 3},      // 8 24-bit untransformed RGB
    {{16, 0, 0, 0}, {0, 0, 0, 0}, 1, 2},     // 9 YUY2
    {{16, 0, 0, 0}, {0, 0, 0, 0}, 1, 2},     // 10 UYVY
};
