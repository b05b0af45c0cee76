#include "tools/frame_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

FrameSource::~FrameSource() {
  if (File != nullptr) fclose(File);
}

namespace {

bool EndsWith(const std::string &text, const char *suffix) {
  size_t n = strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  return true;
}

// One decimal field of a PPM header, after white space and comments.
bool ReadPpmNumber(FILE *file, int &value) {
  int c = fgetc(file);
  for (;;) {
    while (c != EOF && isspace(c)) c = fgetc(file);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = fgetc(file);
  }
  if (c == EOF || !isdigit(c)) return false;
  long number = 0;
  while (c != EOF && isdigit(c)) {
    number = number * 10 + (c - '0');
    if (number > 1 << 20) return false;
    c = fgetc(file);
  }
  // The single white-space character after the last field ends the header.
  value = static_cast<int>(number);
  return true;
}

bool ReadLine(FILE *file, std::string &line) {
  line.clear();
  int c;
  while ((c = fgetc(file)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    if (line.size() > 4096) return false;
  }
  return c == '\n';
}

}  // namespace

bool FrameSource::Open(const std::string &path, int rawWidth, int rawHeight, size_t rawFrameBytes) {
  File = fopen(path.c_str(), "rb");
  if (File == nullptr) {
    Error = "cannot open " + path;
    return false;
  }
  if (EndsWith(path, ".ppm")) {
    Kind = Format::Ppm;
    if (!ReadPpmHeader(FrameWidth, FrameHeight)) return false;
    rewind(File);
    return true;
  }
  if (EndsWith(path, ".y4m")) {
    Kind = Format::Y4m;
    std::string header;
    if (!ReadLine(File, header) || header.compare(0, 10, "YUV4MPEG2 ") != 0) {
      Error = path + " is not a YUV4MPEG2 stream";
      return false;
    }
    std::string colourSpace = "420jpeg";
    size_t at = 10;
    while (at < header.size()) {
      size_t end = header.find(' ', at);
      if (end == std::string::npos) end = header.size();
      std::string field = header.substr(at, end - at);
      at = end + 1;
      if (field.empty()) continue;
      if (field[0] == 'W') FrameWidth = atoi(field.c_str() + 1);
      if (field[0] == 'H') FrameHeight = atoi(field.c_str() + 1);
      if (field[0] == 'C') colourSpace = field.substr(1);
      if (field == "XCOLORRANGE=FULL") FullRange = true;
    }
    if (colourSpace.compare(0, 3, "420") == 0) {
      ChromaShiftX = ChromaShiftY = 1;
    } else if (colourSpace == "422") {
      ChromaShiftX = 1;
      ChromaShiftY = 0;
    } else if (colourSpace == "444") {
      ChromaShiftX = ChromaShiftY = 0;
    } else if (colourSpace == "mono") {
      Monochrome = true;
    } else {
      Error = "unsupported Y4M colour space C" + colourSpace;
      return false;
    }
    if (FrameWidth <= 0 || FrameHeight <= 0 || FrameWidth > 16384 || FrameHeight > 16384) {
      Error = "bad Y4M frame size";
      return false;
    }
    return true;
  }
  Kind = Format::Raw;
  FrameWidth = rawWidth;
  FrameHeight = rawHeight;
  RawFrameBytes = rawFrameBytes;
  if (FrameWidth <= 0 || FrameHeight <= 0 || RawFrameBytes == 0) {
    Error = "a raw file needs --size WIDTHxHEIGHT";
    return false;
  }
  return true;
}

bool FrameSource::ReadPpmHeader(int &width, int &height) {
  int maxValue = 0;
  if (fgetc(File) != 'P' || fgetc(File) != '6' || !ReadPpmNumber(File, width) || !ReadPpmNumber(File, height) ||
      !ReadPpmNumber(File, maxValue)) {
    Error = "not a binary PPM (P6) image";
    return false;
  }
  if (maxValue != 255 || width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Error = "only 8-bit PPM images up to 16384 x 16384 are read";
    return false;
  }
  return true;
}

bool FrameSource::Next(SourceFrame &frame) {
  switch (Kind) {
    case Format::Ppm:
      return NextPpm(frame);
    case Format::Y4m:
      return NextY4m(frame);
    case Format::Raw:
      return NextRaw(frame);
  }
  return false;
}

bool FrameSource::NextPpm(SourceFrame &frame) {
  // A PPM file may hold several images one after the other.
  int c = fgetc(File);
  while (c != EOF && isspace(c)) c = fgetc(File);
  if (c == EOF) return false;
  ungetc(c, File);
  int width = 0;
  int height = 0;
  if (!ReadPpmHeader(width, height)) return false;
  if (width != FrameWidth || height != FrameHeight) {
    Error = "the images of a PPM sequence must share one size";
    return false;
  }
  frame.Form = SourceFrame::Kind::Rgb;
  frame.Width = width;
  frame.Height = height;
  frame.Rgb.resize(static_cast<size_t>(width) * height * 3);
  if (fread(frame.Rgb.data(), 1, frame.Rgb.size(), File) != frame.Rgb.size()) {
    Error = "PPM image cut short";
    return false;
  }
  return true;
}

bool FrameSource::NextY4m(SourceFrame &frame) {
  std::string header;
  if (!ReadLine(File, header)) return false;
  if (header.compare(0, 5, "FRAME") != 0) {
    Error = "Y4M frame header missing";
    return false;
  }
  frame.Form = SourceFrame::Kind::YCbCr;
  frame.Width = FrameWidth;
  frame.Height = FrameHeight;
  frame.FullRange = FullRange;
  size_t pixels = static_cast<size_t>(FrameWidth) * FrameHeight;
  frame.Planes[0].resize(pixels);
  if (fread(frame.Planes[0].data(), 1, pixels, File) != pixels) {
    Error = "Y4M frame cut short";
    return false;
  }
  for (int plane = 1; plane < 3; ++plane) {
    frame.Planes[plane].assign(pixels, 128);
    if (Monochrome) continue;
    int chromaWidth = (FrameWidth + (1 << ChromaShiftX) - 1) >> ChromaShiftX;
    int chromaHeight = (FrameHeight + (1 << ChromaShiftY) - 1) >> ChromaShiftY;
    std::vector<uint8_t> chroma(static_cast<size_t>(chromaWidth) * chromaHeight);
    if (fread(chroma.data(), 1, chroma.size(), File) != chroma.size()) {
      Error = "Y4M frame cut short";
      return false;
    }
    // Nearest-sample upsampling: the encoder subsamples again as its mode says.
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x)
        frame.Planes[plane][static_cast<size_t>(y) * FrameWidth + x] =
            chroma[static_cast<size_t>(y >> ChromaShiftY) * chromaWidth + (x >> ChromaShiftX)];
  }
  return true;
}

bool FrameSource::NextRaw(SourceFrame &frame) {
  frame.Form = SourceFrame::Kind::Packed;
  frame.Width = FrameWidth;
  frame.Height = FrameHeight;
  frame.Packed.resize(RawFrameBytes);
  size_t got = fread(frame.Packed.data(), 1, RawFrameBytes, File);
  if (got == 0) return false;
  if (got != RawFrameBytes) {
    Error = "raw frame cut short";
    return false;
  }
  return true;
}
