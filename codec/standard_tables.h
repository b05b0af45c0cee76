// Constant tables of the JPEG format (ITU T.81) and the codec's own
// quantisation bases. Huffman tables are in DHT form (BITS, then HUFFVAL);
// quantisation bases are 64 int32 in natural (row-major) order.
#pragma once
#include <cstdint>
#include "codec/context_records.h"

// Natural index of the k-th coefficient in zigzag order (T.81 Figure A.6).
extern const int32_t ZigzagOrder[64];

// T.81 Annex K: K.1 luminance and K.2 chrominance quantisation tables.
extern const int32_t AnnexKLuminanceQuant[64];
extern const int32_t AnnexKChrominanceQuant[64];
// K.3 and K.4: DC tables; K.5 and K.6: AC tables.
extern const DCHuffmanTableSpec AnnexKLuminanceDC;
extern const DCHuffmanTableSpec AnnexKChrominanceDC;
extern const HuffmanTableSpec AnnexKLuminanceAC;
extern const HuffmanTableSpec AnnexKChrominanceAC;

// DC tables of the lossless coder for 9, 13 and 17 difference categories
// (8-, 12- and 16-bit samples).
extern const DCHuffmanTableSpec LosslessDC9;
extern const DCHuffmanTableSpec LosslessDC13;
extern const DCHuffmanTableSpec LosslessDC17;
// AC table for 12-bit samples: K.5 plus magnitude categories 11..14 of every run.
extern const HuffmanTableSpec AC12BitTable;

// The codec's own quantisation bases, the default of every lossy layout but
// the Annex K set.
extern const int32_t OwnLuminanceQuantBase[64];
extern const int32_t OwnChrominanceQuantBase[64];
