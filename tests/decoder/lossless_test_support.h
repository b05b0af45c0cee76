// Lossless decoding tests' shared parts: the route seam for a scope, the
// samples of decoded bitmaps, and hand-built scans as T.81 Annex H codes them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/kernels/huffman_tables.h"
#include "codec/standard_tables.h"
#include "decoder/lossless_decoder.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/entropy/entropy_test_support.h"
#include "tests/decoder/decoder_test_support.h"
#include "tests/decoder/decompress_test_support.h"

namespace lossless_test {

using decompress_test::Call;
using decompress_test::Result;

using Bytes = std::vector<uint8_t>;
// The samples of an image, top-down, the components of each pixel together.
using Samples = std::vector<int32_t>;

struct Route {
  const char* name;
  int32_t route;
};
inline const Route kRoutes[] = {{"fast", kLosslessRouteFast},
                         {"simple", kLosslessRouteSimple},
                         {"general", kLosslessRouteGeneral}};

// Sets the route for the scope.
class ForcedRoute {
 public:
  explicit ForcedRoute(int32_t route) { ForceLosslessRoute(route); }
  ~ForcedRoute() { ForceLosslessRoute(kLosslessRouteChosen); }
};

// --- Sample readers of the output formats ------------------------------------

inline int32_t Gray12At(const uint8_t* row, int x) {
  const uint8_t* g = row + x / 2 * 3;
  return x % 2 == 0 ? g[0] | ((g[1] & 0x0F) << 8) : (g[1] >> 4) | (g[2] << 4);
}

// The samples of a bitmap of bitsPerPixel bits (8, 12, 16 gray; 24 as R, G, B).
inline Samples SamplesOf(const Result& r, const Call& call, int width, int height) {
  Samples out;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = r.Row(call, y);
    for (int x = 0; x < width; ++x) {
      switch (call.bitsPerPixel) {
        case 8: out.push_back(row[x]); break;
        case 12: out.push_back(Gray12At(row, x)); break;
        case 16: out.push_back(row[2 * x] | (row[2 * x + 1] << 8)); break;
        default:
          for (int k = 0; k < 3; ++k) out.push_back(row[3 * x + 2 - k]);
          break;
      }
    }
  }
  return out;
}

// --- The project's lossless output -------------------------------------------

constexpr auto PhotoOfSize = testframes::AstronautOfSize;

// --- Hand-built scans ------------------------------------------------------------

// A scan of samples (full precision, multiples of 2^al) as T.81 Annex H codes
// it: the point-transformed values predicted by selection `predictor`, the
// first row of the scan and of each restart interval (whole rows here) by
// selection 1 and the first sample of each by 2^(P-al-1), the first sample of
// other rows by the one above; differences modulo 2^16.
struct HandScan {
  int width = 0, height = 0, precision = 8, components = 1, predictor = 1, al = 0;
  int32_t interval = 0;  // pixels
  bool freshRows = false;  // every row starts from 2^(P-al-1), as decoding option 0x10000000 reads it
  Samples samples;
};

inline Bytes BuildScan(const HandScan& s, const DCHuffmanTableSpec& table = LosslessDC17) {
  HuffmanEncodeTable codes;
  BuildHuffmanEncodeTable(reinterpret_cast<const uint8_t*>(&table), &codes);
  std::vector<decoder_test::FrameComponent> frame;
  std::vector<decoder_test::ScanComponent> scan;
  for (int k = 0; k < s.components; ++k) {
    frame.push_back({k + 1, 1, 1, 0});
    scan.push_back({k + 1, 0, 0});
  }
  decoder_test::StreamBuilder b;
  b.SOI().SOF(0xC3, s.precision, s.height, s.width, frame).DHT({{0x00, table.Counts}});
  if (s.interval) b.DRI(s.interval);
  b.SOS(scan, s.predictor, 0, 0, s.al);
  auto value = [&](int x, int y, int k) { return s.samples[(static_cast<size_t>(y) * s.width + x) * s.components + k] >> s.al; };
  entropy_test::BitString bits;
  int32_t count = 0, marker = 0;
  bool firstLine = true;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.interval != 0 && count == s.interval) {
        b.Raw(bits.Bytes()).Marker(static_cast<uint8_t>(0xD0 + marker));
        bits = entropy_test::BitString();
        marker = (marker + 1) & 7;
        count = 0;
      }
      const bool begins = (x == 0 && y == 0) || (s.interval != 0 && count == 0);
      if (begins) firstLine = true;
      if (x == 0 && !begins) firstLine = false;
      for (int k = 0; k < s.components; ++k) {
        int32_t prediction;
        if (begins) {
          prediction = 1 << (s.precision - s.al - 1);
        } else if (x == 0) {
          prediction = s.freshRows ? 1 << (s.precision - s.al - 1) : value(x, y - 1, k);
        } else if (firstLine) {
          prediction = value(x - 1, y, k);
        } else {
          const int32_t ra = value(x - 1, y, k), rb = value(x, y - 1, k), rc = value(x - 1, y - 1, k);
          const int32_t predictions[8] = {0, ra, rb, rc, ra + rb - rc, ra + ((rb - rc) >> 1), rb + ((ra - rc) >> 1),
                                          (ra + rb) >> 1};
          prediction = predictions[s.predictor];
        }
        const int32_t d = (((value(x, y, k) - prediction) & 0xFFFF) ^ 0x8000) - 0x8000;
        entropy_test::AppendDifference(bits, codes, d);
      }
      ++count;
    }
  }
  return b.Raw(bits.Bytes()).EOI().bytes();
}

// Natural samples of a photo at a precision, the low al bits cleared.
inline HandScan PhotoScan(int width, int height, int precision, int components, int predictor, int al) {
  HandScan s;
  s.width = width, s.height = height, s.precision = precision, s.components = components;
  s.predictor = predictor, s.al = al;
  const testframes::Image photo = PhotoOfSize(width, height);
  if (components == 3) {
    s.samples.assign(photo.pixels.begin(), photo.pixels.end());
  } else {
    const testframes::GrayImage gray = testframes::DeepGray(photo, precision == 8 ? 8 : 16);
    for (uint16_t v : gray.samples) s.samples.push_back(precision == 8 || precision == 16 ? v : v >> (16 - precision));
  }
  for (int32_t& v : s.samples) v &= ~((1 << al) - 1);
  return s;
}

inline int OutputBitsOf(const HandScan& s) { return s.components == 3 ? 24 : s.precision == 8 ? 8 : 16; }

inline Samples DecodeScan(const Bytes& stream, const HandScan& s, CodecStatus* status) {
  Call call;
  if (s.freshRows) call.options = kDecompressLosslessOption;
  call.width = s.width;
  call.height = s.height;
  call.bitsPerPixel = OutputBitsOf(s);
  const Result r = decompress_test::Decompress(stream, call);
  *status = r.status;
  return SamplesOf(r, call, s.width, s.height);
}

}  // namespace lossless_test
