// The standard tables against an independent encoder: at quality 50 the
// system's cjpeg writes the Annex K quantisation tables unscaled (in zigzag
// order) and the Annex K Huffman tables, which pins every entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "codec/standard_tables.h"

namespace {

struct Segments {
  std::vector<std::vector<uint8_t>> dqt, dht;
};

bool EncodeWithPeer(Segments* out) {
  char dir[] = "/tmp/tables-peer-XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string ppm = std::string(dir) + "/in.ppm";
  const std::string jpg = std::string(dir) + "/out.jpg";
  FILE* f = std::fopen(ppm.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n16 16\n255\n");
  for (int i = 0; i < 16 * 16 * 3; ++i) std::fputc((i * 37) & 0xFF, f);
  std::fclose(f);
  const std::string command =
      "cjpeg -quality 50 -baseline -outfile '" + jpg + "' '" + ppm + "' 2>/dev/null";
  const bool ran = std::system(command.c_str()) == 0;
  std::vector<uint8_t> data;
  if (ran && (f = std::fopen(jpg.c_str(), "rb"))) {
    int c;
    while ((c = std::fgetc(f)) != EOF) data.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  std::remove(ppm.c_str());
  std::remove(jpg.c_str());
  rmdir(dir);
  if (data.size() < 4) return false;
  for (size_t i = 2; i + 4 <= data.size();) {
    const uint8_t marker = data[i + 1];
    const size_t length = data[i + 2] * 256u + data[i + 3];
    if (data[i] != 0xFF || marker == 0xDA || i + 2 + length > data.size()) break;
    std::vector<uint8_t> body(data.begin() + i + 4, data.begin() + i + 2 + length);
    if (marker == 0xDB) out->dqt.push_back(body);
    if (marker == 0xC4) out->dht.push_back(body);
    i += 2 + length;
  }
  return true;
}

TEST(StandardTablesPeer, MatchWhatCjpegWrites) {
  if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cjpeg";
  Segments s;
  ASSERT_TRUE(EncodeWithPeer(&s));

  // DQT: Pq/Tq, then 64 values in zigzag order.
  const int32_t* quant[2] = {AnnexKLuminanceQuant, AnnexKChrominanceQuant};
  std::vector<uint8_t> tables;
  for (const auto& body : s.dqt) tables.insert(tables.end(), body.begin(), body.end());
  ASSERT_EQ(tables.size(), 2u * 65);
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(tables[65 * t], t);
    for (int k = 0; k < 64; ++k) {
      EXPECT_EQ(tables[65 * t + 1 + k], quant[t][ZigzagOrder[k]]) << "table " << t << " k " << k;
    }
  }

  // DHT: Tc/Th, BITS, HUFFVAL.
  std::vector<uint8_t> huff;
  for (const auto& body : s.dht) huff.insert(huff.end(), body.begin(), body.end());
  int found = 0;
  for (size_t i = 0; i + 17 <= huff.size();) {
    const int tcth = huff[i];
    int n = 0;
    for (int j = 0; j < 16; ++j) n += huff[i + 1 + j];
    const uint8_t* ours = nullptr;
    switch (tcth) {
      case 0x00: ours = AnnexKLuminanceDC.Counts; break;
      case 0x01: ours = AnnexKChrominanceDC.Counts; break;
      case 0x10: ours = AnnexKLuminanceAC.Counts; break;
      case 0x11: ours = AnnexKChrominanceAC.Counts; break;
    }
    ASSERT_NE(ours, nullptr) << tcth;
    ASSERT_LE(i + 17 + n, huff.size());
    EXPECT_EQ(0, std::memcmp(ours, &huff[i + 1], 16 + n)) << "table class/id " << tcth;
    ++found;
    i += 17 + n;
  }
  EXPECT_EQ(found, 4);
}

}  // namespace
