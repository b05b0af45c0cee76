// Writes the fuzz targets' seed corpora: bitmap headers for the compress
// entry, call scripts for the transform, media types for the media utility
// library, and for the decoder's targets streams of the project's encoder and
// of the system JPEG library's cjpeg and jpegtran, each coded as its target
// reads it. Run from the source folder (the photo is read from tests/data):
//   cmake --build build/native --target fuzz_make_seeds
//   build/native/fuzz_make_seeds tests/fuzz/corpus
#include <windows.h>
#include <amvideo.h>
#include <dvdmedia.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/container_writer.h"
#include "codec/memory_destination.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/decoder/decompress_test_support.h"
#include "tests/fuzz/compress_case.h"
#include "tests/fuzz/decompress_case.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/mediautil_script.h"
#include "tests/fuzz/transform_script.h"
#include "tests/support/peer_tools.h"

namespace {

std::string g_root;
int g_written = 0;

void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(g_root + "/" + target);
  const std::string path = g_root + "/" + target + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ++g_written;
}

// Index of a value in a table.
template <class T, size_t N>
uint8_t IndexOf(const T (&table)[N], T value) {
  for (size_t i = 0; i < N; ++i)
    if (table[i] == value) return static_cast<uint8_t>(i);
  std::fprintf(stderr, "no table entry\n");
  std::exit(1);
}

void CompressSeeds() {
  using namespace compresscase;
  struct Input { const char* name; WORD bits; DWORD compression; };
  const Input inputs[] = {{"rgb24", 24, BI_RGB}, {"rgb32", 32, BI_RGB}, {"gray8", 8, BI_RGB},
                          {"yuy2", 16, FOURCC_YUY2}, {"uyvy", 16, FOURCC_UYVY}};
  const int32_t codes[] = {10, 21, 23};
  int n = 0;
  auto seed = [&](const char* what, LONG w, LONG h, bool negate, WORD bits, DWORD compression, int32_t factor,
                  int32_t code, uint32_t capacity, bool settings = false, int32_t buffer = 0, int32_t restart = 0,
                  int32_t bandW = 0, int32_t bandH = 0) {
    Seed s = {};
    s.width = w, s.height = h, s.negate = negate;
    s.bitCount = IndexOf(kBitCounts, bits);
    s.compression = IndexOf(kCompressions, compression);
    s.density = 1;
    s.factor = IndexOf(kFactors, factor);
    s.formatCode = IndexOf(kFormatCodes, code);
    s.capacity = IndexOf(kCapacities, capacity);
    s.settings = settings;
    if (settings) {
      s.bufferBytes = IndexOf(kSettingValues, buffer);
      s.restartInterval = IndexOf(kSettingValues, restart);
      s.bandWidth = IndexOf(kSettingValues, bandW);
      s.bandHeight = IndexOf(kSettingValues, bandH);
    }
    s.pattern = static_cast<uint8_t>(n * 37);
    char name[96];
    std::snprintf(name, sizeof(name), "%02d-%s", n++, what);
    Save("compress_entry", name, Write(s));
  };
  for (const Input& input : inputs)
    for (int32_t code : codes) {
      const std::string what = std::string(input.name) + "-code" + std::to_string(code);
      seed(what.c_str(), 33, 19, false, input.bits, input.compression, 40, code, kCapacityRoomy);
    }
  seed("rgb24-topdown", 16, 16, true, 24, BI_RGB, 40, 21, kCapacityRoomy);
  seed("yuy2-flipped-odd", 17, 9, true, 16, FOURCC_YUY2, 2, 23, kCapacityRoomy);
  seed("rgb24-1x1-q255", 1, 1, false, 24, BI_RGB, 255, 10, kCapacityRoomy);
  seed("rgb24-tiny-capacity", 16, 16, false, 24, BI_RGB, 40, 10, kCapacityTiny);
  seed("rgb24-implied-capacity", 64, 8, false, 24, BI_RGB, 2, 10, kCapacityImplied);
  seed("gray8-lossless", 16, 16, false, 8, BI_RGB, 0, 10, kCapacityRoomy);
  seed("gray16-lossless", 16, 16, false, 16, BI_RGB, 0, 10, kCapacityRoomy);
  seed("gray12-lossless", 16, 16, false, 12, BI_RGB, 0, 10, kCapacityRoomy);
  seed("gray16-lossy-refused", 16, 16, false, 16, BI_RGB, 40, 10, kCapacityRoomy);
  seed("container-code5", 32, 18, false, 24, BI_RGB, 40, 5, kCapacityRoomy);
  seed("container-code20-fields", 32, 18, false, 24, BI_RGB, -7, 20, kCapacityRoomy);
  seed("container-code165", 32, 18, false, 24, BI_RGB, 101, 165, kCapacityRoomy);
  seed("exif-code98", 24, 16, false, 24, BI_RGB, 50, 98, kCapacityRoomy);
  seed("progressive-code11", 24, 16, false, 24, BI_RGB, 50, 11, kCapacityRoomy);
  seed("rgb-code182", 24, 16, false, 24, BI_RGB, 50, 182, kCapacityRoomy);
  seed("regions", 64, 48, false, 24, BI_RGB, 40, 21, kCapacityRoomy, true, 4096, 0, 0, 0);
  seed("restarts", 64, 48, false, 16, FOURCC_YUY2, 40, 23, kCapacityRoomy, true, 0, 2, 0, 0);
  seed("bands", 64, 48, false, 24, BI_RGB, 40, 10, kCapacityRoomy, true, 0, 0, 16, 17);
  seed("factor1-refused", 16, 16, false, 24, BI_RGB, 1, 10, kCapacityRoomy);
  seed("zero-size", 0, 0, false, 24, BI_RGB, 40, 10, kCapacityRoomy);
}

// The transform's calls, written as transform_fuzzer.cpp reads them.
class Script {
 public:
  using TypeSeed = transformscript::TypeSeed;
  Script& SetInput(const TypeSeed& type) {
    out_.U8(transformscript::kSetInputType).Pick(0).U8(0);
    transformscript::WriteType(out_, type);
    return *this;
  }
  Script& SetInputRecord(uint8_t subtype, const std::vector<uint8_t>& block) {
    out_.U8(transformscript::kSetInputType).Pick(0).U8(0).Bool(true);
    out_.Pick(transformscript::kVideo).Pick(subtype).U8(transformscript::kFormatVideoInfo);
    out_.U16(static_cast<uint16_t>(block.size())).Bytes(block).Bool(false).U8(0);
    return *this;
  }
  Script& OfferedOutput() {
    out_.U8(transformscript::kGetAvailableType).Bool(true).Pick(0).U8(0);
    out_.U8(transformscript::kSetOutputType).Pick(0).U8(0).U8(1);
    return *this;
  }
  Script& Input(uint8_t buffers, uint8_t length) {
    out_.U8(transformscript::kProcessInput).Pick(0).U8(0).Bool(false);
    transformscript::WriteSample(out_, buffers, length);
    return *this;
  }
  Script& Output(uint8_t buffers, uint8_t length) {
    out_.U8(transformscript::kProcessOutput).U8(0).Pick(0).Bool(false).Bool(false);
    transformscript::WriteSample(out_, buffers, length);
    return *this;
  }
  Script& Sampling(uint32_t mode) {
    out_.U8(transformscript::kSetAttribute).U8(0).U8(transformscript::kUINT32).U64(mode);
    return *this;
  }
  Script& Quality(uint32_t quality) {
    out_.U8(transformscript::kCodecApi).U8(0).U8(0).U8(0).U32(quality);
    return *this;
  }
  Script& Message(uint8_t index, uint32_t parameter = 0) {
    out_.U8(transformscript::kMessage).Pick(index).U32(parameter);
    return *this;
  }
  Script& Info(uint8_t method) {
    out_.U8(transformscript::kStreamInfo).U8(method).Pick(0);
    return *this;
  }
  Script& Recreate(bool classObject) {
    out_.U8(transformscript::kRecreate).Bool(classObject);
    return *this;
  }
  const std::vector<uint8_t>& Data() const { return out_.Data(); }

 private:
  fuzzinput::Writer out_;
};

transformscript::TypeSeed VideoType(uint8_t subtype, uint8_t width, uint8_t height) {
  transformscript::TypeSeed t;
  t.subtype = subtype;
  t.width = width;
  t.height = height;
  return t;
}

std::vector<uint8_t> VideoInfoBlock(LONG width, LONG height, WORD bits, DWORD compression, size_t extra) {
  std::vector<uint8_t> block(sizeof(VIDEOINFOHEADER) + extra, 0);
  VIDEOINFOHEADER vih = {};
  vih.AvgTimePerFrame = 333333;
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = width;
  vih.bmiHeader.biHeight = height;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = bits;
  vih.bmiHeader.biCompression = compression;
  std::memcpy(block.data(), &vih, sizeof(vih));
  return block;
}

void TransformSeeds() {
  using namespace transformscript;
  const uint8_t subtypes[] = {kRGB24, kYUY2, kUYVY};
  const char* names[] = {"rgb24", "yuy2", "uyvy"};
  int n = 0;
  auto save = [&](const std::string& what, const Script& s) {
    char name[96];
    std::snprintf(name, sizeof(name), "%02d-%s", n++, what.c_str());
    Save("transform", name, s.Data());
  };
  for (int i = 0; i < 3; ++i)
    for (uint32_t mode = 0; mode < 3; ++mode) {
      Script s;
      s.Sampling(mode).Quality(mode * 40 + 10).SetInput(VideoType(subtypes[i], 33, 17)).OfferedOutput();
      s.Input(1, kFrameBytes).Output(1, kFrameBytesTwice);
      save(std::string(names[i]) + "-sampling" + std::to_string(mode), s);
    }
  {
    Script s;
    TypeSeed t = VideoType(kRGB24, 16, 16);
    t.extras.push_back({kStride, kUINT32, 48});
    t.extras.push_back({kSampleSize, kUINT32, 768});
    s.SetInput(t).OfferedOutput().Message(3).Input(2, kFrameBytes).Output(1, kFrameBytesTwice).Message(5);
    save("two-buffers-streaming", s);
  }
  {
    Script s;
    TypeSeed t = VideoType(kYUY2, 16, 8);
    t.extras.push_back({kStride, kUINT32, 0xFFFFFFE0u});
    s.SetInput(t).OfferedOutput().Input(1, kFrameBytesLess1).Output(1, kFrameBytesTwice);
    save("short-input-negative-stride", s);
  }
  {
    Script s;
    s.SetInput(VideoType(kUYVY, 16, 16)).OfferedOutput().Input(1, kFrameBytes).Input(1, kFrameBytes);
    s.Output(1, kOne).Input(1, kFrameBytes).Message(0).Output(1, kFrameBytesTwice);
    save("not-accepting-small-output-flush", s);
  }
  {
    Script s;
    s.SetInput(VideoType(kRGB24, 24, 16)).OfferedOutput().Input(1, kFrameBytes).Quality(20).Sampling(1);
    s.Output(0, kZero).Message(4).Sampling(2).Quality(100).Output(1, kFrameBytesTwice);
    save("settings-while-streaming", s);
  }
  {
    Script s;
    TypeSeed t = VideoType(kRGB24, 0, 0);
    t.frameSizeKind = kFrameSize32;
    s.SetInput(t).SetInput(VideoType(kMJPG, 16, 16)).SetInput(VideoType(kNV12, 16, 16));
    s.OfferedOutput().Info(0).Info(1).Info(2).Info(3).Info(4).Info(5).Info(6).Info(7);
    save("refused-types-info", s);
  }
  {
    Script s;
    s.Recreate(true).SetInput(VideoType(kYUY2, 32, 32)).OfferedOutput().Input(3, kFrameBytes);
    s.Output(2, kFrameBytesTwice).Recreate(false);
    save("class-object", s);
  }
  {
    Script s;
    s.SetInputRecord(kRGB24, VideoInfoBlock(20, -12, 24, BI_RGB, 0)).OfferedOutput();
    s.Input(1, kFrameBytes).Output(1, kFrameBytesTwice);
    save("record-rgb24-topdown", s);
  }
}

void MediaUtilSeeds() {
  using namespace mediautilscript;
  int n = 0;
  auto save = [&](const char* what, uint8_t format, uint8_t subtype, const std::vector<uint8_t>& block) {
    fuzzinput::Writer out;
    WriteType(out, format, subtype, block);
    // Every operation once, in order; the conversions last.
    for (uint8_t op = 0; op < kOpCount; ++op) {
      out.U8(op);
      for (int i = 0; i < 18; ++i) out.U8(static_cast<uint8_t>(i * 29 + 3));  // operands
    }
    char name[96];
    std::snprintf(name, sizeof(name), "%02d-%s", n++, what);
    Save("mediautil", name, out.Data());
  };
  // An 8-bit gray ramp palette.
  std::vector<uint8_t> palette8 = VideoInfoBlock(64, 48, 8, BI_RGB, 1024);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) palette8[sizeof(VIDEOINFOHEADER) + i * 4 + c] = static_cast<uint8_t>(i);
  save("videoinfo-rgb8-gray-palette", kVideoInfo, kRGB8, palette8);
  save("videoinfo-rgb24", kVideoInfo, kRGB24, VideoInfoBlock(640, 480, 24, BI_RGB, 0));
  save("videoinfo-short", kVideoInfo, kRGB24, std::vector<uint8_t>(87, 0x11));
  std::vector<uint8_t> masks = VideoInfoBlock(32, -16, 16, BI_BITFIELDS, 12);
  const DWORD rgb565[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(masks.data() + sizeof(VIDEOINFOHEADER), rgb565, sizeof(rgb565));
  save("videoinfo-bitfields", kVideoInfo, kRGB565, masks);
  {
    std::vector<uint8_t> block(sizeof(VIDEOINFOHEADER2), 0);
    VIDEOINFOHEADER2 v = {};
    v.AvgTimePerFrame = 333667;
    v.dwPictAspectRatioX = 16;
    v.dwPictAspectRatioY = 9;
    v.rcTarget = {0, 0, 720, 480};
    v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v.bmiHeader.biWidth = 720;
    v.bmiHeader.biHeight = 480;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 16;
    v.bmiHeader.biCompression = MAKEFOURCC('Y', 'U', 'Y', '2');
    std::memcpy(block.data(), &v, sizeof(v));
    save("videoinfo2-yuy2-16x9", kVideoInfo2, kYUY2, block);
  }
  {
    std::vector<uint8_t> block(sizeof(MPEG2VIDEOINFO) + 12, 0);
    MPEG2VIDEOINFO m = {};
    m.hdr.dwPictAspectRatioX = 4;
    m.hdr.dwPictAspectRatioY = 3;
    m.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m.hdr.bmiHeader.biWidth = 720;
    m.hdr.bmiHeader.biHeight = 576;
    m.cbSequenceHeader = 16;
    std::memcpy(block.data(), &m, sizeof(m));
    save("mpeg2-sequence-header", kMpeg2Video, kMJPG, block);
  }
  {
    std::vector<uint8_t> block = VideoInfoBlock(352, 288, 0, 0, sizeof(MPEG1VIDEOINFO) - sizeof(VIDEOINFOHEADER));
    save("mpeg1", kMpegVideo, kMJPG, block);
  }
  save("tgry", kTgryVideoInfo, kTGRY, VideoInfoBlock(64, -32, 16, MAKEFOURCC('T', 'G', 'R', 'Y'), 56));
  save("no-format", kNoFormat, kRGB24, {});
}


// --- The decoder's targets -------------------------------------------------

using Bytes = std::vector<uint8_t>;

testframes::Image Photo(int w, int h, bool gray = false) {
  const testframes::Image tile = testframes::AstronautTiled(w, h);
  return gray ? testframes::ToGray(tile) : tile;
}

Bytes Encode(const testframes::Image& image, int32_t code, int32_t factor) {
  const testframes::Input input = image.channels == 1 ? testframes::Input::Gray8 : testframes::Input::RGB24;
  const testframes::Compressed coded = testframes::CompressBitmap(testframes::MakeBitmap(image, input), code, factor);
  if (coded.status != kCodecImageComplete) {
    std::fprintf(stderr, "the encoder refused code %d factor %d: %d\n", code, factor, coded.status);
    std::exit(1);
  }
  return coded.bytes;
}

Bytes Peer(const peers::PeerRun& run, const Bytes& bytes) {
  if (run.exitStatus != 0 || !run.produced) {
    std::fprintf(stderr, "%s failed: %s\n", run.program.c_str(), run.messages.c_str());
    std::exit(1);
  }
  return bytes;
}

Bytes Cjpeg(const testframes::Image& image, const peers::Options& options) {
  Bytes out;
  const peers::PeerRun run = peers::Cjpeg(image, &out, options);
  return Peer(run, out);
}

Bytes Jpegtran(const Bytes& jpeg, const peers::Options& options) {
  Bytes out;
  const peers::PeerRun run = peers::Jpegtran(jpeg, &out, options);
  return Peer(run, out);
}

// The memory-header form of a container: the info record apart, the field
// data (its length L, for variant 0x20 the field record, then the payload
// turned by the payload transform) as the stream.
void RecordForm(const testframes::Image& image, uint8_t variant, Bytes* record, Bytes* data) {
  int32_t factor = 40, layout = 0;
  if (MapJPEGCodingParameters(165, image.channels == 1 ? 8 : 24, &factor, &layout, nullptr) != kCodecOk) std::exit(1);
  uint8_t type = 0, bits = 0;
  if (!ContainerImageType(layout, 0, &type, &bits)) std::exit(1);
  Bytes payload = Encode(image, 165, 40);
  const uint32_t start = variant == 0x10 ? 4 : 8;
  ApplyPayloadTransform(payload.data(), static_cast<uint32_t>(payload.size()), start, start, kPayloadRangeNone);
  fuzzinput::Writer field;
  field.U32(static_cast<uint32_t>(start + payload.size()));
  if (variant == 0x20) field.U8(0).U8(type).U16(static_cast<uint16_t>(factor));
  else if (variant != 0x10) field.U32(0);
  field.Bytes(payload);
  *data = field.Data();
  fuzzinput::Writer r;
  r.U32(kContainerInfoBytes).U32(static_cast<uint32_t>(image.width)).U32(static_cast<uint32_t>(image.height));
  r.U16(0).U16(static_cast<uint16_t>(factor)).U8(type).U8(variant).U16(0);
  *record = r.Data();
}

void DecoderSeeds() {
  using decompresscase::kDepths;
  using decompresscase::kFormatCodes;
  using decompresscase::kOptionBits;
  // Option bytes: bit i is kOptionBits[i].
  auto optionBit = [](uint32_t option) { return static_cast<uint8_t>(1u << IndexOf(kOptionBits, option)); };
  const uint8_t threads = optionBit(kDecompressAllowThreads), tolerate = optionBit(kDecompressTolerateCorrupt);
  const uint8_t swap = optionBit(kDecompressSwapFields), noPost = optionBit(kDecompressNoFieldPost);
  const uint8_t lossless = optionBit(kDecompressLosslessOption);
  int n = 0;
  // One stream for the decompress entry, and for the header or container
  // reader's target with its set-up byte.
  enum Reader { kNone, kHeader, kContainer };
  auto seed = [&](const char* what, const Bytes& stream, int32_t code, int32_t width, int32_t height, int32_t bits,
                  uint8_t options, Reader reader, const Bytes& record = {}) {
    decompresscase::Seed s;
    s.formatCode = IndexOf(kFormatCodes, code);
    s.width = width;
    s.height = height < 0 ? -height : height;
    s.bottomUp = height < 0;
    s.depth = IndexOf(kDepths, bits);
    s.optionByte = options;
    s.record = record;
    s.stream = stream;
    char name[96];
    std::snprintf(name, sizeof(name), "%02d-%s", n++, what);
    Save("decompress_entry", name, decompresscase::Write(s));
    if (reader == kHeader) {
      // Bit 0: format code -10 (built-in Huffman tables); bits 1-2: the row count 240.
      Save("header_reader", name, fuzzinput::Writer().U8(code == -10 ? 5 : 4).Bytes(stream).Data());
    } else if (reader == kContainer) {
      const int32_t codes[] = {5, -20, 20, -5};
      Save("container_reader", name, fuzzinput::Writer().U8(IndexOf(codes, code)).Bytes(record).Bytes(stream).Data());
    }
  };
  // The project's encoder: motion-JPEG streams without Huffman tables (-10).
  const Bytes baseline = Encode(Photo(24, 16), 10, 40);
  seed("own-444", baseline, -10, 24, 16, 24, 0, kHeader);
  seed("own-422-bottom-up", Encode(Photo(33, 19), 21, 40), -10, 33, -19, 24, 0, kHeader);
  seed("own-420-threads", Encode(Photo(48, 32), 23, 2), -10, 48, 32, 24, threads, kHeader);
  seed("own-gray", Encode(Photo(17, 9, true), 10, 255), -10, 17, 9, 8, 0, kHeader);
  seed("own-1x1", Encode(Photo(1, 1), 23, 40), -10, 1, 1, 24, 0, kHeader);
  seed("own-truncated", Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2), -10, 24, 16, 24, tolerate,
       kNone);
  seed("own-no-tables-refused", baseline, 10, 24, 16, 24, 0, kNone);
  seed("own-lossless-gray8", Encode(Photo(16, 16, true), 10, 0), 0, 16, 16, 8, lossless, kHeader);
  {
    const testframes::GrayImage deep = testframes::DeepGray(Photo(16, 8), 12);
    const testframes::Compressed coded = testframes::CompressBitmap(testframes::MakeGrayBitmap(deep), 10, 0);
    if (coded.status != kCodecImageComplete) std::exit(1);
    seed("own-lossless-gray12", coded.bytes, 0, 16, 8, 16, 0, kHeader);
  }
  {
    // The encoder's test settings reach its progressive road and restart markers.
    CompressTestSettings settings = {};
    settings.CodecFlags = 0x4;
    settings.ScanCountRequest = 10;
    SetCompressTestSettings(&settings);
    const Bytes progressive = Encode(Photo(24, 16), 21, 40);
    settings.CodecFlags = 0;
    settings.ScanCountRequest = 0;
    settings.RestartInterval = 2;
    SetCompressTestSettings(&settings);
    const Bytes restarts = Encode(Photo(48, 32), 21, 40);
    SetCompressTestSettings(nullptr);
    seed("own-progressive", progressive, -10, 24, 16, 24, 0, kHeader);
    seed("own-restarts-tolerate", restarts, -10, 48, -32, 24, tolerate, kHeader);
  }
  // Fields: one field into a bitmap twice its height, interpolated or not;
  // two fields as two images behind AVI1 segments, swapped or not.
  const Bytes field = Encode(Photo(24, 20), 21, 40);
  seed("own-one-field", field, -10, 24, 40, 24, 0, kNone);
  seed("own-one-field-no-post", field, -10, 24, -40, 24, noPost, kNone);
  {
    Bytes two = decompress_test::WithAVI1(Encode(Photo(16, 12, true), 10, 40), 1);
    const Bytes second = decompress_test::WithAVI1(Encode(Photo(16, 12, true), 10, 60), 2);
    two.insert(two.end(), second.begin(), second.end());
    seed("own-two-fields", two, -10, 16, 24, 8, 0, kHeader);
    seed("own-two-fields-swapped", two, -10, 16, -24, 8, swap | threads, kNone);
  }
  // The codec's container: in the stream (detected, and by code) and with
  // the info record apart.
  seed("container-code5", Encode(Photo(32, 18), 5, 40), 0, 32, 18, 24, 0, kNone);
  seed("container-code5-gray", Encode(Photo(32, 18, true), 5, 40), 5, 32, 18, 8, 0, kContainer);
  seed("container-code20-fields", Encode(Photo(32, 36), 20, 150), 20, 32, 36, 24, 0, kContainer);
  seed("container-code11-tables", Encode(Photo(24, 16), 11, 50), 5, 24, 16, 24, 0, kContainer);
  seed("container-code165-payload-alone-refused", Encode(Photo(24, 16), 165, 40), 165, 24, 16, 24, 0, kNone);
  for (const uint8_t variant : {0x00, 0x10, 0x20}) {
    Bytes record, data;
    RecordForm(Photo(24, 16), variant, &record, &data);
    const std::string what = "container-record-variant" + std::to_string(variant);
    seed(what.c_str(), data, variant == 0x10 ? -5 : -20, 24, 16, 24, 0, kContainer, record);
  }
  // The system library's streams, with their own tables.
  const testframes::Image photo = Photo(40, 24);
  const Bytes peer = Cjpeg(photo, {"-quality", "75"});
  seed("cjpeg-420", peer, 0, 40, 24, 24, 0, kHeader);
  seed("cjpeg-444-bottom-up", Cjpeg(photo, {"-sample", "1x1"}), 0, 40, -24, 24, 0, kHeader);
  seed("cjpeg-gray", Cjpeg(photo, {"-grayscale"}), 0, 40, 24, 8, 0, kHeader);
  seed("cjpeg-restart-tolerate", Cjpeg(photo, {"-restart", "1B", "-sample", "2x1"}), 0, 40, 24, 24, tolerate, kHeader);
  seed("jpegtran-progressive", Jpegtran(peer, {"-progressive"}), 0, 40, 24, 24, 0, kHeader);
  seed("jpegtran-restart", Jpegtran(peer, {"-restart", "2"}), 0, 40, 24, 24, threads, kHeader);
  seed("jpegtran-optimize", Jpegtran(peer, {"-optimize"}), 0, 40, 24, 24, 0, kHeader);
  seed("jpegtran-arithmetic-refused", Jpegtran(peer, {"-arithmetic"}), 0, 40, 24, 24, 0, kHeader);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  CompressSeeds();
  TransformSeeds();
  MediaUtilSeeds();
  DecoderSeeds();
  std::printf("%d seeds written\n", g_written);
  return 0;
}
