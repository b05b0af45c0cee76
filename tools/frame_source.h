// Frames for the demo host: read from a PPM file (one or more images), a
// YUV4MPEG2 stream or a raw file of frames, and kept in one of two forms.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One source picture: interleaved R, G, B rows top to bottom (PPM), or
// full-resolution Y, Cb and Cr planes (Y4M, chroma upsampled), or the bytes
// of a frame already in the host's input format (raw).
struct SourceFrame {
  enum class Kind { Rgb, YCbCr, Packed } Form = Kind::Rgb;
  int Width = 0;
  int Height = 0;
  bool FullRange = true;       // YCbCr: samples use 0..255 rather than 16..235
  std::vector<uint8_t> Rgb;    // Width * Height * 3
  std::vector<uint8_t> Planes[3];  // Y, Cb, Cr, each Width * Height
  std::vector<uint8_t> Packed;     // raw: one frame as the transform takes it
};

// Reads frame after frame from a file whose kind its name gives (.ppm,
// .y4m, anything else raw). A raw file needs the frame size and byte count.
class FrameSource {
 public:
  ~FrameSource();

  // Opens path; false with a message in Error when it cannot be read.
  bool Open(const std::string &path, int rawWidth, int rawHeight, size_t rawFrameBytes);
  // The next frame, or false at the end of the file (or on a broken frame,
  // with a message in Error).
  bool Next(SourceFrame &frame);

  int Width() const { return FrameWidth; }
  int Height() const { return FrameHeight; }
  std::string Error;

 private:
  enum class Format { Ppm, Y4m, Raw } Kind = Format::Raw;
  bool ReadPpmHeader(int &width, int &height);
  bool NextPpm(SourceFrame &frame);
  bool NextY4m(SourceFrame &frame);
  bool NextRaw(SourceFrame &frame);

  FILE *File = nullptr;
  int FrameWidth = 0;
  int FrameHeight = 0;
  size_t RawFrameBytes = 0;
  // Y4M stream parameters.
  int ChromaShiftX = 1;
  int ChromaShiftY = 1;
  bool Monochrome = false;
  bool FullRange = false;
};
