// Frames for the compress tests: the committed photo crops, bitmaps in the
// layouts the entry accepts, and a reader of the JPEG marker structure.
#pragma once
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/compress_entry.h"
#include "codec/fourcc.h"

namespace testframes {

// Top-down pixels, R, G, B (3 channels) or gray (1 channel).
struct Image {
  int width = 0, height = 0, channels = 3;
  std::vector<uint8_t> pixels;
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
  uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
};

inline std::string DataPath(const char* name) {
  const char* root = getenv("MJPEG_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/data/" + name;
}

inline bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes->clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  fclose(f);
  return true;
}

// Binary PPM (P6) or PGM (P5) with maxval 255.
inline bool ParsePNM(const std::vector<uint8_t>& bytes, Image* image) {
  size_t at = 0;
  auto token = [&]() {
    std::string t;
    while (at < bytes.size()) {
      const char c = static_cast<char>(bytes[at]);
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        if (!t.empty()) break;
        ++at;
      } else {
        t += c;
        ++at;
      }
    }
    return t;
  };
  const std::string magic = token();
  if (magic != "P6" && magic != "P5") return false;
  image->channels = magic == "P6" ? 3 : 1;
  image->width = atoi(token().c_str());
  image->height = atoi(token().c_str());
  if (atoi(token().c_str()) != 255) return false;
  ++at;  // the single whitespace after maxval
  const size_t size = static_cast<size_t>(image->width) * image->height * image->channels;
  if (bytes.size() < at + size) return false;
  image->pixels.assign(bytes.begin() + at, bytes.begin() + at + size);
  return true;
}

// The committed 64 x 48 photo.
inline Image Astronaut() {
  std::vector<uint8_t> bytes;
  Image image;
  EXPECT_TRUE(ReadFile(DataPath("astronaut-64x48.ppm"), &bytes) && ParsePNM(bytes, &image));
  return image;
}

inline Image Crop(const Image& src, int x0, int y0, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.channels = src.channels;
  out.pixels.resize(static_cast<size_t>(w) * h * src.channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < src.channels; ++c) out.At(x, y)[c] = src.At(x0 + x, y0 + y)[c];
  return out;
}

// A larger natural frame from a smaller one: tiles mirrored at every seam, so
// the content stays continuous.
inline Image MirrorTile(const Image& src, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.channels = src.channels;
  out.pixels.resize(static_cast<size_t>(w) * h * src.channels);
  for (int y = 0; y < h; ++y) {
    const int ty = (y / src.height) % 2 ? src.height - 1 - y % src.height : y % src.height;
    for (int x = 0; x < w; ++x) {
      const int tx = (x / src.width) % 2 ? src.width - 1 - x % src.width : x % src.width;
      for (int c = 0; c < src.channels; ++c) out.At(x, y)[c] = src.At(tx, ty)[c];
    }
  }
  return out;
}

// The committed photo at any size, tiled as above (read once).
inline Image AstronautTiled(int w, int h) {
  static const Image photo = Astronaut();
  return MirrorTile(photo, w, h);
}

// The committed photo at any size: cropped from its top middle when it fits,
// else tiled.
inline Image AstronautOfSize(int w, int h) {
  static const Image photo = Astronaut();
  if (w <= photo.width && h <= photo.height) return Crop(photo, (photo.width - w) / 2, 0, w, h);
  return MirrorTile(photo, w, h);
}

inline Image Flat(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < out.pixels.size(); i += 3) {
    out.pixels[i] = r;
    out.pixels[i + 1] = g;
    out.pixels[i + 2] = b;
  }
  return out;
}

// Luma of an RGB image (BT.601), rounded.
inline Image ToGray(const Image& src) {
  Image out;
  out.width = src.width;
  out.height = src.height;
  out.channels = 1;
  out.pixels.resize(static_cast<size_t>(src.width) * src.height);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) {
      const uint8_t* p = src.At(x, y);
      out.At(x, y)[0] = static_cast<uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
  return out;
}

// The pixel formats the entry accepts, as a bitmap in memory.
enum class Input { Gray8, RGB24, RGB32, YUY2, UYVY };

inline const char* InputName(Input input) {
  switch (input) {
    case Input::Gray8: return "Gray8";
    case Input::RGB24: return "RGB24";
    case Input::RGB32: return "RGB32";
    case Input::YUY2: return "YUY2";
    case Input::UYVY: return "UYVY";
  }
  return "?";
}

struct Bitmap {
  BITMAPINFOHEADER header = {};
  std::vector<uint8_t> pixels;
};

inline uint8_t Clamp255(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

inline void RGBToYCbCr(const uint8_t* p, double* y, double* cb, double* cr) {
  const double r = p[0], g = p[1], b = p[2];
  *y = 0.299 * r + 0.587 * g + 0.114 * b;
  *cb = -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
  *cr = 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
}

// The bitmap of an image. RGB rows are bottom-up for a positive height;
// packed YUV rows are top-down for a positive height (the entry's rule), and
// `flipped` stores the rows the other way with the height negated.
inline Bitmap MakeBitmap(const Image& image, Input input, bool flipped = false) {
  Bitmap bm;
  BITMAPINFOHEADER& h = bm.header;
  h.biSize = sizeof(h);
  h.biWidth = image.width;
  h.biPlanes = 1;
  h.biXPelsPerMeter = 3780;
  h.biYPelsPerMeter = 3780;
  const bool yuv = input == Input::YUY2 || input == Input::UYVY;
  h.biBitCount = input == Input::Gray8 ? 8 : input == Input::RGB24 ? 24 : input == Input::RGB32 ? 32 : 16;
  h.biCompression = input == Input::YUY2 ? FOURCC_YUY2 : input == Input::UYVY ? FOURCC_UYVY : BI_RGB;
  const int stride = ((h.biBitCount * image.width + 31) / 32) * 4;
  bm.pixels.assign(static_cast<size_t>(stride) * image.height + 4, 0);
  // Memory row of image row y.
  const bool topDownInMemory = yuv != flipped;
  h.biHeight = flipped ? -image.height : image.height;
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &bm.pixels[static_cast<size_t>(topDownInMemory ? y : image.height - 1 - y) * stride];
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      switch (input) {
        case Input::Gray8:
          row[x] = image.channels == 1 ? p[0] : Clamp255(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
          break;
        case Input::RGB24:
          row[x * 3] = p[2], row[x * 3 + 1] = p[1], row[x * 3 + 2] = p[0];
          break;
        case Input::RGB32:
          row[x * 4] = p[2], row[x * 4 + 1] = p[1], row[x * 4 + 2] = p[0], row[x * 4 + 3] = 0xA5;
          break;
        case Input::YUY2:
        case Input::UYVY: {
          if (x % 2) break;
          double y0, u0, v0, y1 = 0, u1 = 0, v1 = 0;
          RGBToYCbCr(p, &y0, &u0, &v0);
          if (x + 1 < image.width) RGBToYCbCr(image.At(x + 1, y), &y1, &u1, &v1);
          else y1 = y0, u1 = u0, v1 = v0;
          const uint8_t Y0 = Clamp255(y0), Y1 = Clamp255(y1), U = Clamp255((u0 + u1) / 2),
                        V = Clamp255((v0 + v1) / 2);
          uint8_t* q = row + x * 2;  // a pair; at an odd width the last pair is half outside the image
          if (input == Input::YUY2) q[0] = Y0, q[1] = U, q[2] = Y1, q[3] = V;
          else q[0] = U, q[1] = Y0, q[2] = V, q[3] = Y1;
          break;
        }
      }
    }
  }
  return bm;
}

// What a bitmap holds, as RGB (packed YUV converted back with the JFIF
// equations), so a decoded image can be compared with its input.
inline Image ReferenceOf(const Bitmap& bm, Input input, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.channels = input == Input::Gray8 ? 1 : 3;
  out.pixels.resize(static_cast<size_t>(width) * height * out.channels);
  const int stride = ((bm.header.biBitCount * width + 31) / 32) * 4;
  const bool yuv = input == Input::YUY2 || input == Input::UYVY;
  const bool topDown = yuv ? bm.header.biHeight > 0 : bm.header.biHeight < 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &bm.pixels[static_cast<size_t>(topDown ? y : height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      uint8_t* o = out.At(x, y);
      switch (input) {
        case Input::Gray8: o[0] = row[x]; break;
        case Input::RGB24: o[0] = row[x * 3 + 2], o[1] = row[x * 3 + 1], o[2] = row[x * 3]; break;
        case Input::RGB32: o[0] = row[x * 4 + 2], o[1] = row[x * 4 + 1], o[2] = row[x * 4]; break;
        case Input::YUY2:
        case Input::UYVY: {
          const uint8_t* q = row + (x & ~1) * 2;
          const int Y = input == Input::YUY2 ? q[(x & 1) * 2] : q[1 + (x & 1) * 2];
          const int U = input == Input::YUY2 ? q[1] : q[0];
          const int V = input == Input::YUY2 ? q[3] : q[2];
          o[0] = Clamp255(Y + 1.402 * (V - 128));
          o[1] = Clamp255(Y - 0.344136 * (U - 128) - 0.714136 * (V - 128));
          o[2] = Clamp255(Y + 1.772 * (U - 128));
          break;
        }
      }
    }
  }
  return out;
}

// One call of the compress entry.
struct Compressed {
  CodecStatus status;
  std::vector<uint8_t> bytes;  // the stream when complete
};

// Compresses into `capacity` bytes (0: room for any stream of the bitmap)
// followed by guard bytes, which must stay untouched; a failure must leave
// the length alone.
inline Compressed CompressBitmap(const Bitmap& bm, int32_t code, int32_t factor, DWORD capacity = 0) {
  if (capacity == 0) capacity = static_cast<DWORD>(bm.pixels.size() * 2 + 4096);
  Compressed out;
  out.bytes.assign(capacity + 64, 0xCD);
  DWORD length = capacity;
  out.status = CompressDIBToJPEGMemory(bm.pixels.data(), &bm.header, out.bytes.data(), &length, factor, code);
  for (size_t i = capacity; i < out.bytes.size(); ++i)
    if (out.bytes[i] != 0xCD) ADD_FAILURE() << "byte written past the capacity at " << i;
  if (out.status == kCodecImageComplete) {
    out.bytes.resize(length);
  } else {
    EXPECT_EQ(length, capacity) << "the length changed on failure";
  }
  return out;
}

// Gray samples of 8, 12 or 16 bits, top-down.
struct GrayImage {
  int width = 0, height = 0, bits = 8;
  std::vector<uint16_t> samples;
  uint16_t At(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};

// Natural samples of any depth from a photo: the luma in the high bits and
// the green channel's detail below it. 16-bit samples lie in 1..32513, so
// that no difference (the first against 32768 included) is -32768, which
// decoders read differently.
inline GrayImage DeepGray(const Image& photo, int bits) {
  GrayImage out;
  out.width = photo.width;
  out.height = photo.height;
  out.bits = bits;
  out.samples.resize(static_cast<size_t>(photo.width) * photo.height);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      const uint8_t* p = photo.At(x, y);
      const int luma = photo.channels == 1 ? p[0] : static_cast<int>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
      const int green = photo.channels == 1 ? p[0] : p[1];
      int s = luma;
      if (bits == 12) s = luma * 16 + (green >> 4);
      if (bits == 16) s = 1 + luma * 127 + (green >> 1);
      out.samples[static_cast<size_t>(y) * out.width + x] = static_cast<uint16_t>(s);
    }
  return out;
}

// The bitmap of gray samples: bytes, two 12-bit samples in three bytes (the
// first in the low 12 bits), or little-endian words; rows bottom-up. Bits and
// bytes that no sample occupies are ones, so that a coder reading them shows.
inline Bitmap MakeGrayBitmap(const GrayImage& image) {
  Bitmap bm;
  BITMAPINFOHEADER& h = bm.header;
  h.biSize = sizeof(h);
  h.biWidth = image.width;
  h.biHeight = image.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(image.bits);
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = h.biYPelsPerMeter = 3780;
  const int stride = ((image.bits * image.width + 31) / 32) * 4;
  bm.pixels.assign(static_cast<size_t>(stride) * image.height + 4, 0xFF);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = &bm.pixels[static_cast<size_t>(image.height - 1 - y) * stride];
    for (int x = 0; x < image.width; ++x) {
      const uint16_t s = image.At(x, y);
      switch (image.bits) {
        case 8: row[x] = static_cast<uint8_t>(s); break;
        case 16: row[2 * x] = static_cast<uint8_t>(s), row[2 * x + 1] = static_cast<uint8_t>(s >> 8); break;
        default: {
          uint8_t* pair = row + x / 2 * 3;
          if (x % 2 == 0) {
            pair[0] = static_cast<uint8_t>(s);
            pair[1] = static_cast<uint8_t>((pair[1] & 0xF0) | (s >> 8));
          } else {
            pair[1] = static_cast<uint8_t>((pair[1] & 0x0F) | ((s & 0x0F) << 4));
            pair[2] = static_cast<uint8_t>(s >> 4);
          }
          break;
        }
      }
    }
  }
  return bm;
}

inline double PSNR(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.pixels.size() / sum);
}

// One marker of a JPEG stream: its code and, for segments, the payload.
struct Segment {
  uint8_t marker;
  size_t offset;              // of the 0xFF
  std::vector<uint8_t> body;  // after the length field
};

// The markers up to SOS, then the entropy-coded data's markers (RSTn, EOI,
// SOI of a further image) by scanning for 0xFF not followed by 0x00 or
// 0xFF; a segment there (the tables and header of a further scan) is read
// whole, and the markers after it as headers up to the next SOS.
inline std::vector<Segment> ParseMarkers(const std::vector<uint8_t>& s) {
  std::vector<Segment> out;
  size_t at = 0;
  bool inScan = false;
  while (at + 1 < s.size()) {
    if (inScan) {
      const uint8_t m = s[at + 1];
      if (s[at] != 0xFF || m == 0x00 || m == 0xFF) {
        ++at;
        continue;
      }
      if ((m >= 0xD0 && m <= 0xD9)) {
        out.push_back({m, at, {}});
        at += 2;
        if (m == 0xD9 || m == 0xD8) inScan = false;
        continue;
      }
      inScan = false;
    }
    if (s[at] != 0xFF) return out;  // not where a marker must be
    const uint8_t m = s[at + 1];
    Segment seg{m, at, {}};
    if (m == 0xD8 || m == 0xD9 || (m >= 0xD0 && m <= 0xD7)) {
      out.push_back(seg);
      at += 2;
      continue;
    }
    if (at + 3 >= s.size()) return out;
    const size_t length = (static_cast<size_t>(s[at + 2]) << 8) | s[at + 3];
    if (at + 2 + length > s.size()) return out;
    seg.body.assign(s.begin() + at + 4, s.begin() + at + 2 + length);
    out.push_back(seg);
    at += 2 + length;
    if (m == 0xDA) inScan = true;
  }
  return out;
}

}  // namespace testframes
