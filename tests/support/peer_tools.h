// The system JPEG library's programs as peers of the codec in tests: djpeg
// decodes a stream, cjpeg encodes pixels, jpegtran rewrites a stream
// (progressive, restart markers, optimised tables); and ffmpeg, which also
// decodes lossless streams. Native only: they are Linux programs.
//
// Each run works in a folder of its own under TMPDIR (the build folder's,
// under CTest), so test programs running side by side and two test runs on
// one machine never share a file. A peer that is not installed fails the
// calling test: the install script provides them all.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/codec/driver/test_frames.h"

namespace peers {

using Bytes = std::vector<uint8_t>;
// Options as the program takes them, one argument each: {"-dct", "float"}.
using Options = std::vector<std::string>;

// How one run of a peer went.
struct PeerRun {
  std::string program;
  int exitStatus = -1;    // -1: it did not start, or a signal ended it
  std::string messages;   // its stderr and stdout: warnings ("extraneous bytes"), errors
  bool produced = false;  // its output was read back (for djpeg: a PPM or PGM)
  // Exited 0, printed nothing, and its output was read: what a conforming
  // stream or image gives. libjpeg's programs exit 2 after a warning.
  bool Clean() const { return exitStatus == 0 && messages.empty() && produced; }
};
std::ostream &operator<<(std::ostream &out, const PeerRun &run);

// Decodes a stream into top-down pixels: RGB (PPM) for colour, one channel
// (PGM) for gray or with "-grayscale".
PeerRun Djpeg(const Bytes &jpeg, testframes::Image *image, const Options &options = {});

// Encodes pixels (three channels RGB or one gray) into a stream.
PeerRun Cjpeg(const testframes::Image &image, Bytes *jpeg, const Options &options = {});

// Rewrites a stream: "-progressive", "-restart N", "-optimize", "-copy none".
PeerRun Jpegtran(const Bytes &jpeg, Bytes *out, const Options &options = {});
// The same with a scan script ("0,1,2: 0-0, 0, 1; 0: 1-63, 0, 0; ..."), as
// jpegtran's -scans reads it from a file; an empty script adds none.
PeerRun JpegtranScans(const Bytes &jpeg, const std::string &script, Bytes *out, const Options &options = {});

// Decodes a stream with ffmpeg into raw top-down pixels of its pixel format
// ("gray", "gray16le", "rgb24"); it reads lossless streams (SOF3) too.
PeerRun Ffmpeg(const Bytes &jpeg, const char *pixelFormat, Bytes *pixels);

// One frame of an ffmpeg test source ("color=black:s=640x480") as raw video, in the form
// the output options give: {"-pix_fmt", "nv12"}, or a raw video codec {"-c:v", "v210"}.
PeerRun FfmpegFrame(const std::string &source, const Options &outputOptions, Bytes *frame);

// The committed photo, tests/data/dune-640x480.jpg, as djpeg decodes it:
// decoded once per test program.
inline const testframes::Image &DunePhoto() {
  static testframes::Image image;
  if (image.width == 0) {
    Bytes jpeg;
    EXPECT_TRUE(testframes::ReadFile(testframes::DataPath("dune-640x480.jpg"), &jpeg));
    const PeerRun run = Djpeg(jpeg, &image);
    EXPECT_TRUE(run.Clean()) << run;
  }
  return image;
}

}  // namespace peers
