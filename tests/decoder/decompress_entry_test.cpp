// The decompress entry, its driver and the container reader, on streams the
// project's own encoder writes (so the tests run in both builds): argument
// checks, the status table, field decoding, the row averages and the
// codec's container in its stream and memory-header forms. Every call runs
// over a block of exactly the stream's size into a bitmap that ends at a
// guard page, and checks that the block is unchanged afterwards.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_heap.h"
#include "codec/compress_entry.h"
#include "codec/container_format.h"
#include "codec/container_writer.h"
#include "codec/memory_destination.h"
#include "decoder/decoder_driver.h"
#include "decoder/field_rows.h"
#include "decoder/memory_source.h"
#include "decoder_test_support.h"
#include "decompress_test_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

using decompress_test::AtEveryLevel;
using decompress_test::Bytes;
using decompress_test::Call;
using decompress_test::Decompress;
using decompress_test::ImageOf;
using decompress_test::WithAVI1;
using decompress_test::Result;
using testframes::Image;
using testframes::Input;

constexpr auto Photo = testframes::AstronautTiled;

// The driver's rows of a started 32 x 48 gray image into pixels, call by
// call until the image ends or a call fails; the last status.
CodecStatus DecodeGray32x48(CodecContext* context, std::vector<uint8_t>* pixels) {
  std::vector<uint8_t*> rows(48);
  for (int y = 0; y < 48; ++y) rows[y] = &(*pixels)[static_cast<size_t>(y) * 32];
  CodecStatus status = kCodecOk;
  for (int calls = 0; calls < 100 && status == kCodecOk; ++calls) {
    int32_t rect[4] = {};
    status = DecompressRows(context, rows.data(), rect);
    if (status == kCodecOk && rect[kRectLeft] >= rect[kRectRight]) break;
  }
  return status;
}


// A vertical ramp: every row differs from its neighbours, so a row put in
// the wrong place shows.
Image Ramp(int w, int h) {
  Image image;
  image.width = w;
  image.height = h;
  image.channels = 1;
  image.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.At(x, y)[0] = static_cast<uint8_t>(16 + (y * 200) / (h > 1 ? h - 1 : 1));
  return image;
}

Bytes Encode(const Image& image, int32_t code = kFormatCode444, int32_t factor = 40) {
  const Input input = image.channels == 1 ? Input::Gray8 : Input::RGB24;
  const testframes::Compressed coded = testframes::CompressBitmap(testframes::MakeBitmap(image, input), code, factor);
  EXPECT_EQ(coded.status, kCodecImageComplete);
  return coded.bytes;
}

// The encoder's streams leave the standard Huffman tables out (motion-JPEG
// style): format code -10 lets the decoder supply them.
Call MotionCall(int32_t width, int32_t height, int32_t bits) {
  Call call{width, height, bits};
  call.formatCode = -10;
  return call;
}

size_t FindMarker(const Bytes& s, uint8_t code, size_t from = 0) {
  for (size_t i = from; i + 1 < s.size(); ++i)
    if (s[i] == 0xFF && s[i + 1] == code) return i;
  return s.size();
}

TEST(DecompressEntry, RefusesArgumentsThatDoNotFit) {
  const Bytes stream = Encode(Photo(16, 16));
  Bytes data = stream;
  uint8_t pixels[64] = {};
  struct Case {
    const char* name;
    uint8_t* data;
    uint32_t size;
    uint8_t* pixels;
    int32_t width, height, bits;
  } cases[] = {
      {"null data", nullptr, 100, pixels, 16, 16, 24},
      {"null pixels", data.data(), static_cast<uint32_t>(data.size()), nullptr, 16, 16, 24},
      {"one byte", data.data(), 1, pixels, 16, 16, 24},
      {"size above INT_MAX", data.data(), 0x80000000u, pixels, 16, 16, 24},
      {"height INT_MIN", data.data(), static_cast<uint32_t>(data.size()), pixels, 16, INT_MIN, 24},
      {"bitmap beyond the address space", data.data(), static_cast<uint32_t>(data.size()), pixels, INT_MAX,
       INT_MAX, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecompressJPEGFromMemory(c.data, c.size, c.pixels, -10, c.width, c.height, c.bits, nullptr, 0),
              kCodecBadArgument)
        << c.name;
  }
  EXPECT_TRUE(data == stream);
}

TEST(DecompressEntry, DecodesBothRowOrdersAndEndsWithOne) {
  const Image photo = Photo(37, 21);
  const Bytes stream = Encode(photo);
  const Result down = Decompress(stream, MotionCall(37, 21, 24));
  const Result up = Decompress(stream, MotionCall(37, -21, 24));
  ASSERT_EQ(down.status, kCodecImageComplete);
  ASSERT_EQ(up.status, kCodecImageComplete);
  const Image a = ImageOf(down, MotionCall(37, 21, 24), 37, 21);
  const Image b = ImageOf(up, MotionCall(37, -21, 24), 37, 21);
  EXPECT_TRUE(a.pixels == b.pixels);
  EXPECT_GE(testframes::PSNR(a, photo), 30.0);
  // The memory order differs: row 0 of a top-down bitmap is the last of a bottom-up one.
  EXPECT_EQ(std::memcmp(down.bitmap.data(), up.bitmap.data() + 20 * up.stride, 37 * 3), 0);
}

// A frame taller than the bitmap (a padded 1088-row frame into 1080 rows)
// is cut to the bitmap's rows, in both row orders.
TEST(DecompressEntry, FrameTallerThanTheBitmapIsCut) {
  const Image photo = Photo(40, 44);
  const Bytes stream = Encode(photo);
  const Result whole = Decompress(stream, MotionCall(40, 44, 24));
  ASSERT_EQ(whole.status, kCodecImageComplete);
  for (int32_t height : {36, -36}) {
    const Call call = MotionCall(40, height, 24);
    const Result cut = Decompress(stream, call);
    ASSERT_EQ(cut.status, kCodecImageComplete) << height;
    for (int y = 0; y < 36; ++y)
      ASSERT_EQ(std::memcmp(cut.Row(call, y), whole.Row(MotionCall(40, 44, 24), y), 40 * 3), 0) << y;
  }
}

TEST(DecompressEntry, StatusTable) {
  const Image photo = Photo(64, 64);
  const Bytes stream = Encode(photo);
  const Bytes gray = Encode(testframes::ToGray(photo));

  // Restart markers after every MCU; one of them out of sequence.
  CompressTestSettings restarts = {};
  restarts.RestartInterval = 1;
  SetCompressTestSettings(&restarts);
  Bytes corrupt = Encode(photo);
  SetCompressTestSettings(nullptr);
  const size_t rst = FindMarker(corrupt, 0xD3);
  ASSERT_LT(rst, corrupt.size());
  corrupt[rst + 1] = 0xD6;

  struct Case {
    const char* name;
    Bytes data;
    Call call;
    CodecStatus status;
  };
  const Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  const Bytes motorola = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
  const Bytes ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0};
  Call tolerant = MotionCall(64, 64, 24);
  tolerant.options = kDecompressTolerateCorrupt;
  Call tiffCall{64, 64, 24};
  const Case cases[] = {
      {"TIFF II", tiff, tiffCall, kCodecNotRecognised},
      {"TIFF MM", motorola, tiffCall, kCodecNotRecognised},
      {"OLE", ole, tiffCall, kCodecNotRecognised},
      {"narrow bitmap", stream, MotionCall(63, 64, 24), kCodecZeroImageSize},
      {"colour into 8 bits", stream, MotionCall(64, 64, 8), kCodecUnsupportedBitDepth},
      {"colour into 32 bits", stream, MotionCall(64, 64, 32), kCodecUnsupportedBitDepth},
      {"gray into 24 bits", gray, MotionCall(64, 64, 24), kCodecUnsupportedBitDepth},
      {"gray into 12 bits", gray, MotionCall(64, 64, 12), kCodecImageComplete},
      {"corrupt restart marker", corrupt, MotionCall(64, 64, 24), kCodecRestartOutOfSequence},
      {"corrupt restart marker, tolerated", corrupt, tolerant, kCodecImageComplete},
  };
  for (const Case& c : cases) EXPECT_EQ(Decompress(c.data, c.call).status, c.status) << c.name;
}

// A sequential stream is decoded MCU row by MCU row: what one frame holds at
// its peak grows with the width only, apart from one row pointer per row.
TEST(DecompressEntryMemory, ASequentialFrameHoldsMemoryIndependentOfItsHeight) {
  struct MemoryCase {
    int32_t code;
    int32_t factor;
    bool gray;
    bool bottomUp;
  };
  const MemoryCase cases[] = {
      {kFormatCode444, 40, false, false}, {21, 40, false, true}, {23, 2, false, false},
      {23, 255, false, true},            {kFormatCode444, 40, true, false},
  };
  constexpr int kWidth = 72, kShort = 41, kTall = 1003;
  for (const MemoryCase& c : cases) {
    size_t peak[2] = {};
    const int heights[2] = {kShort, kTall};
    for (int i = 0; i < 2; ++i) {
      Image image = Photo(kWidth, heights[i]);
      if (c.gray) image = testframes::ToGray(image);
      const Bytes stream = Encode(image, c.code, c.factor);
      const Call call = MotionCall(kWidth, c.bottomUp ? -heights[i] : heights[i], c.gray ? 8 : 24);
      CountingHeap heap;
      ASSERT_EQ(Decompress(stream, call).status, kCodecImageComplete) << "code " << c.code;
      EXPECT_EQ(heap.Live(), 0u);
      peak[i] = heap.PeakBytes();
    }
    EXPECT_GT(peak[0], static_cast<size_t>(kDecoderWorkBufferBytes)) << "the decode's blocks come from the codec heap";
    EXPECT_EQ(peak[1] - peak[0], (kTall - kShort) * sizeof(uint8_t*))
        << "code " << c.code << (c.gray ? " gray" : "") << ": " << peak[0] << " bytes at " << kShort << " rows, "
        << peak[1] << " at " << kTall;
  }
}

TEST(DecompressEntry, TruncatedDataEndsWithOneAndLeavesTheRestAsItWas) {
  const Image photo = Photo(64, 64);
  Bytes stream = Encode(photo);
  const size_t sos = FindMarker(stream, 0xDA);
  ASSERT_LT(sos, stream.size());
  // A cut in the middle of the entropy-coded data.
  stream.resize(sos + (stream.size() - sos) / 3);
  const Call call = MotionCall(64, 64, 24);
  const Result r = Decompress(stream, call);
  ASSERT_EQ(r.status, kCodecImageComplete);
  const Image decoded = ImageOf(r, call, 64, 64);
  EXPECT_GE(testframes::PSNR(testframes::Crop(decoded, 0, 0, 64, 8), testframes::Crop(photo, 0, 0, 64, 8)), 30.0);
  for (int y = 56; y < 64; ++y)
    for (int x = 0; x < 64 * 3; ++x) ASSERT_EQ(r.Row(call, y)[x], call.fill) << "row " << y;
}

TEST(DecompressEntry, DriverRefusesARegionInsideAByteAndBandsWithoutTables) {
  const Bytes gray = Encode(testframes::ToGray(Photo(32, 48)));
  struct Case {
    const char* name;
    int32_t pixelCode, left, bandHeight;
    CodecStatus start, rows;
  } cases[] = {
      {"left 1 at 4 bits", 10, 1, 0, kCodecBadDecodeRegion, 0},
      {"left 2 at 4 bits", 10, 2, 0, kCodecOk, kCodecOk},
      {"two bands without band tables", 1, 0, 16, kCodecOk, kCodecNoCoefficientStore},
  };
  for (const Case& c : cases) {
    Bytes data = gray;
    CodecContext* context = AllocCodecContext();
    ASSERT_EQ(SetupMemoryDecompress(context, data.data(), -10, static_cast<uint32_t>(data.size()), 0, 48, nullptr),
              kCodecOk);
    context->OutputPixelCode = c.pixelCode;
    context->DecodeRegion[kRectLeft] = c.left;
    if (c.bandHeight) context->BandHeight = c.bandHeight;
    EXPECT_EQ(StartDecompress(context), c.start) << c.name;
    if (c.start == kCodecOk) {
      std::vector<uint8_t> pixels(32 * 48, 0);
      EXPECT_EQ(DecodeGray32x48(context, &pixels), c.rows) << c.name;
    }
    FreeCodecContext(context);
    FreeRawBlock(context);
  }
}

// A reader past its valid bits takes no byte more until a marker resumes it:
// without a marker and without restarts the scan's data has ended there, in
// any window, and no MCU after it is decoded from zero bits.
TEST(DecompressEntry, DriverEndsTheDataWhereTheReaderCanTakeNoMoreBits) {
  const Bytes gray = Encode(testframes::ToGray(Photo(32, 48)));
  Bytes data = gray;
  CodecContext* context = AllocCodecContext();
  ASSERT_EQ(SetupMemoryDecompress(context, data.data(), -10, static_cast<uint32_t>(data.size()), 0, 48, nullptr),
            kCodecOk);
  ASSERT_EQ(StartDecompress(context), kCodecOk);
  ASSERT_EQ(context->ScanRestartInterval, 0);
  BitReader& r = context->Reader;
  ASSERT_NE(r.endOfData, kInputLastWindow);
  r.bitBuffer = 0;
  r.validBits = -1;
  r.freeBits = 33;
  r.markerSeen = 0;
  std::vector<uint8_t> pixels(32 * 48, 0x5A);
  EXPECT_EQ(DecodeGray32x48(context, &pixels), kCodecOk);
  EXPECT_EQ(context->DataEnded, 1);
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0x5A) << "byte " << i << " decoded from no data";
  FreeCodecContext(context);
  FreeRawBlock(context);
}

TEST(FieldRows, AverageRowsMMXDiffersOnTwoOddBytesInItsGroupsOnly) {
  // 19 bytes: two groups of eight, then a tail of three.
  std::vector<uint8_t> a(19, 3), b(19, 5), plain(19), packed(19);
  a[4] = 200, b[4] = 100;  // even sum: both forms agree
  AverageRows(plain.data(), a.data(), b.data(), a.size());
  AverageRowsMMX(packed.data(), a.data(), b.data(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    const int expected = i == 4 ? 150 : (i < 16 ? 3 : 4);
    EXPECT_EQ(plain[i], i == 4 ? 150 : 4) << i;
    EXPECT_EQ(packed[i], expected) << i;
  }
}

TEST(FieldRows, OffsetRowPointersMovesToTheOtherField) {
  uint8_t bitmap[8];
  for (uint32_t flags : {0u, 2u, 4u, 6u}) {
    uint8_t* rows[2] = {bitmap + 2, bitmap + 4};
    OffsetRowPointers(rows, 2, 1, flags);
    const bool differ = ((flags & 2) != 0) != ((flags & 4) != 0);
    EXPECT_EQ(rows[0], bitmap + (differ ? 3 : 1)) << flags;
    EXPECT_EQ(rows[1], bitmap + (differ ? 5 : 3)) << flags;
  }
}

// One field of 240 rows into a 480-row bitmap: decoded rows on one parity,
// the others the average of their neighbours, the last a copy.
TEST(DecompressEntry, OneFieldIsInterpolatedIntoTheBitmap) {
  const Image field = Ramp(24, 240);
  const Bytes stream = Encode(field);
  AtEveryLevel([&](int level) {
    const Result reference = Decompress(stream, MotionCall(24, 240, 8));
    ASSERT_EQ(reference.status, kCodecImageComplete);
    for (int32_t height : {480, -480}) {
      const Call call = MotionCall(24, height, 8);
      const Result r = Decompress(stream, call);
      ASSERT_EQ(r.status, kCodecImageComplete) << height;
      for (int y = 0; y < 240; ++y) {
        const uint8_t* decoded = reference.Row(MotionCall(24, 240, 8), y);
        ASSERT_EQ(std::memcmp(r.Row(call, 2 * y), decoded, 24), 0) << "row " << 2 * y << " level " << level;
        uint8_t expected[24];
        if (y == 239) {
          std::memcpy(expected, decoded, 24);
        } else {
          const uint8_t* next = reference.Row(MotionCall(24, 240, 8), y + 1);
          if (level != 0) AverageRowsMMX(expected, decoded, next, 24);
          else AverageRows(expected, decoded, next, 24);
        }
        ASSERT_EQ(std::memcmp(r.Row(call, 2 * y + 1), expected, 24), 0) << "row " << 2 * y + 1 << " level " << level;
      }
      // Without field post-processing the rows between keep their bytes.
      Call untouched = call;
      untouched.options = kDecompressNoFieldPost;
      const Result kept = Decompress(stream, untouched);
      ASSERT_EQ(kept.status, kCodecImageComplete);
      for (int y = 1; y < 480; y += 2) ASSERT_EQ(kept.Row(untouched, y)[5], untouched.fill) << y;
    }
  });
}

// Two fields coded as two images one after the other, 121 + 120 rows of a
// 241-row frame: polarity 1 puts the first image on the even rows, polarity
// 2 on the odd rows and the second image (one row more) on the even ones.
TEST(DecompressEntry, TwoFieldsAsTwoImagesFillBothParities) {
  const Image frame = Ramp(16, 241);
  Image even, odd;
  for (const int parity : {0, 1}) {
    Image& f = parity == 0 ? even : odd;
    f.width = 16;
    f.channels = 1;
    f.height = parity == 0 ? 121 : 120;
    f.pixels.resize(16 * static_cast<size_t>(f.height));
    for (int y = 0; y < f.height; ++y) std::memcpy(f.At(0, y), frame.At(0, 2 * y + parity), 16);
  }
  const Bytes evenStream = Encode(even), oddStream = Encode(odd);
  for (const uint8_t polarity : {1, 2}) {
    Bytes frameStream = WithAVI1(polarity == 1 ? evenStream : oddStream, polarity);
    const Bytes second = WithAVI1(polarity == 1 ? oddStream : evenStream, polarity == 1 ? 2 : 1);
    frameStream.insert(frameStream.end(), second.begin(), second.end());
    for (int32_t height : {241, -241}) {
      Call call = MotionCall(16, height, 8);
      call.fill = 0;  // below every sample of the ramp
      const Result r = Decompress(frameStream, call);
      ASSERT_EQ(r.status, kCodecImageComplete) << int(polarity) << " " << height;
      const Image decoded = ImageOf(r, call, 16, 241);
      EXPECT_GE(testframes::PSNR(decoded, frame), 35.0) << int(polarity) << " " << height;
      for (int y = 0; y < 241; ++y) ASSERT_NE(r.Row(call, y)[3], call.fill) << "row " << y << " left unwritten";
    }
  }
}

// The second image is checked as the first: wider than the bitmap, or of
// another depth, it is refused before a row of it is written.
TEST(DecompressEntry, SecondImageIsCheckedAgainstTheBitmap) {
  const Bytes first = WithAVI1(Encode(Ramp(16, 40)), 1);
  struct Case {
    const char* name;
    Image second;
    CodecStatus status;
  } cases[] = {
      {"fits", Ramp(16, 40), kCodecImageComplete},
      {"wider", Ramp(24, 40), kCodecZeroImageSize},
      {"colour into 8 bits", Photo(16, 40), kCodecUnsupportedBitDepth},
  };
  for (const Case& c : cases) {
    Bytes frame = first;
    const Bytes second = WithAVI1(Encode(c.second), 2);
    frame.insert(frame.end(), second.begin(), second.end());
    EXPECT_EQ(Decompress(frame, MotionCall(16, 80, 8)).status, c.status) << c.name;
  }
}

// 12-bit DCT images, which no tool here writes: blocks of one level each
// behind a SOF1 of precision 12, as 16-bit words and as packed 12-bit pairs.
TEST(DecompressEntry, TwelveBitImagesIntoSixteenAndTwelveBitBitmaps) {
  const int32_t levels[2] = {2048 + 100, 2048 - 100};
  std::vector<decoder_test::Coefficients> blocks(2);
  for (int i = 0; i < 2; ++i) {
    blocks[static_cast<size_t>(i)] = {};
    blocks[static_cast<size_t>(i)][0] = 8 * (levels[i] - 2048);  // a flat block: DC = 8 x (level - 2048)
  }
  decoder_test::StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC1, 12, 8, 16, {{1, 1, 1, 0}}).StandardDHT().SOS({{1, 0, 0}});
  b.Raw(decoder_test::EncodeBlocks(blocks, AnnexKLuminanceDC.Counts, AnnexKLuminanceAC.Counts)).EOI();
  AtEveryLevel([&](int level) {
    const Call words{16, 8, 16};
    const Result wide = Decompress(b.bytes(), words);
    ASSERT_EQ(wide.status, kCodecImageComplete) << level;
    const Call pairs{16, -8, 12};
    const Result packed = Decompress(b.bytes(), pairs);
    ASSERT_EQ(packed.status, kCodecImageComplete) << level;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint8_t* w = wide.Row(words, y) + 2 * x;
        EXPECT_EQ(w[0] | w[1] << 8, levels[x / 8]) << x << "," << y << " level " << level;
        const uint8_t* p = packed.Row(pairs, y) + 3 * (x / 2);
        const uint32_t pair = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16;
        EXPECT_EQ(static_cast<int32_t>(x % 2 ? pair >> 12 : pair & 0xFFF), levels[x / 8]) << x << "," << y;
      }
    }
  });
  // 12-bit samples have no 8-bit form here.
  EXPECT_EQ(Decompress(b.bytes(), Call{16, 8, 8}).status, kCodecUnsupportedBitDepth);
}

// --- The container --------------------------------------------------------

void Put16LE(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32LE(Bytes& b, uint32_t v) {
  Put16LE(b, v & 0xFFFF);
  Put16LE(b, v >> 16);
}

// Entropy-coded data alone, with the Annex K tables scaled by the
// QualityFactor and the standard Huffman tables: what the project's writer
// gives for format code 165; and that factor.
// Its image type goes to *type.
Bytes AnnexKEntropyData(const Image& image, int32_t* factor, uint8_t* type) {
  *factor = 40;
  int32_t layout = 0;
  EXPECT_EQ(MapJPEGCodingParameters(165, image.channels == 1 ? 8 : 24, factor, &layout, nullptr), kCodecOk);
  uint8_t bits = 0;
  EXPECT_TRUE(ContainerImageType(layout, 0, type, &bits));
  return Encode(image, 165, 40);
}

Bytes Transformed(Bytes bytes, uint64_t position) {
  ApplyPayloadTransform(bytes.data(), static_cast<uint32_t>(bytes.size()), position, position, kPayloadRangeNone);
  return bytes;
}

TEST(ContainerReader, WriterOutputDecodesAndTheBlockComesBackUnchanged) {
  const Image photo = Photo(203, 141);
  struct Case {
    const char* name;
    Image image;
    int32_t factor;
    int32_t bits;
    double psnr;
  } cases[] = {
      {"colour", photo, 40, 24, 30.0},
      {"gray", testframes::ToGray(photo), 40, 8, 30.0},
      // Factors 101 to 255 code one field of the frame; the other is interpolated.
      {"fields", photo, 150, 24, 22.0},
  };
  for (const Case& c : cases) {
    const Bytes container = Encode(c.image, 20, c.factor);
    ASSERT_EQ(std::memcmp(container.data(), kContainerMagicExtended, 4), 0);
    AtEveryLevel([&](int level) {
      const Call call{203, -141, c.bits};
      const Result r = Decompress(container, call);
      ASSERT_EQ(r.status, kCodecImageComplete) << c.name;
      EXPECT_GE(testframes::PSNR(ImageOf(r, call, 203, 141), c.image), c.psnr) << c.name << " level " << level;
    });
    // A failure after the header was read gives the bytes back too.
    EXPECT_EQ(Decompress(container, Call{100, 141, c.bits}).status, kCodecZeroImageSize);
  }
  // A payload over 1 MB is turned back whole.
  Image noise = Photo(1280, 720);
  for (size_t i = 0; i < noise.pixels.size(); ++i) noise.pixels[i] = static_cast<uint8_t>(noise.pixels[i] ^ (i * 2654435761u >> 13));
  const Bytes large = Encode(noise, 20, 2);
  ASSERT_GT(large.size(), 1048576u);
  const Call call{1280, 720, 24};
  const Result r = Decompress(large, call);
  ASSERT_EQ(r.status, kCodecImageComplete);
  EXPECT_GE(testframes::PSNR(ImageOf(r, call, 1280, 720), noise), 30.0);
}

// Basic headers built by hand: the payload starts after the header, the
// thumbnail block and the palette (24 + 3 + 256 + 768 + 768 = 1,819 bytes
// for an 8-bit 16 x 16 thumbnail).
TEST(ContainerReader, BasicHeaderPayloadStartsAfterThumbnailAndPalette) {
  const Image gray = testframes::ToGray(Photo(40, 24));
  int32_t factor = 0;
  uint8_t type = 0;
  const Bytes entropy = AnnexKEntropyData(gray, &factor, &type);
  const Call call{40, 24, 8};
  Result expected;
  for (const bool extras : {false, true}) {
    Bytes header(kContainerMagicBasic, kContainerMagicBasic + 4);
    header.push_back(0);
    header.push_back(extras ? kContainerFlagThumbnail | kContainerFlagPalette : 0);
    header.push_back(type);
    Put16LE(header, 0), Put16LE(header, 0);
    header.push_back(0);
    Put16LE(header, 0), Put16LE(header, 0);
    Put16LE(header, 40), Put16LE(header, 24);
    header.push_back(8);
    header.push_back(kContainerWriterMark);
    Put16LE(header, static_cast<uint32_t>(factor));
    if (extras) {
      header.insert(header.end(), {16, 16, 8});
      header.resize(header.size() + 256 + 768, 0x33);  // thumbnail pixels and its palette
      header.resize(header.size() + 768, 0x44);        // the header's palette
    }
    ASSERT_EQ(header.size(), extras ? 1819u : 24u);
    Bytes container = header;
    const Bytes payload = Transformed(entropy, header.size());
    container.insert(container.end(), payload.begin(), payload.end());
    const Result r = Decompress(container, call);
    ASSERT_EQ(r.status, kCodecImageComplete) << extras;
    EXPECT_GE(testframes::PSNR(ImageOf(r, call, 40, 24), gray), 30.0) << extras;
    if (expected.bitmap.empty()) expected = r;
    EXPECT_TRUE(r.bitmap == expected.bitmap) << extras;
  }
}

// The memory-header form: an info record held apart (format code -20), the
// field data in the block: its length L, for variant 0x20 the field record,
// then the payload (from byte 4 for variant 0x10, from byte 8 otherwise).
TEST(ContainerReader, InfoRecordVariantsAndTheirRefusals) {
  const Image photo = Photo(48, 32);
  int32_t factor = 0;
  uint8_t type = 0;
  const Bytes entropy = AnnexKEntropyData(photo, &factor, &type);
  struct Case {
    const char* name;
    uint8_t variant;
    int32_t recordFactor;
    int64_t lengthChange;  // added to the true L
    CodecStatus status;
    uint32_t width = 48, rows = 32;  // the record's sizes
  } cases[] = {
      {"variant 0x00", 0x00, factor, 0, kCodecImageComplete},
      {"variant 0x10", 0x10, factor, 0, kCodecImageComplete},
      {"variant 0x20", 0x20, 0, 0, kCodecImageComplete},
      {"variant 0x21", 0x21, factor, 0, kCodecNotRecognised},
      {"L past the block", 0x00, factor, 1, kCodecWindowEmpty},
      {"L below 8", 0x00, factor, -1000000, kCodecWindowEmpty},
      {"no quantisation table", 0x00, 0, 0, kCodecNoQuantTable},
      // 32-bit sizes beyond a frame's would overflow the driver's row sizes.
      {"width past 65535", 0x00, factor, 0, kCodecNotRecognised, 0x4000000},
      {"width of 2^32 - 1", 0x00, factor, 0, kCodecNotRecognised, 0xFFFFFFFF},
      {"no width", 0x00, factor, 0, kCodecNotRecognised, 0},
      {"rows past 65535", 0x00, factor, 0, kCodecNotRecognised, 48, 65536},
      {"no rows", 0x00, factor, 0, kCodecNotRecognised, 48, 0},
  };
  Result expected;
  for (const Case& c : cases) {
    const uint32_t start = c.variant == 0x10 ? 4 : 8;
    Bytes data;
    const int64_t length = static_cast<int64_t>(start + entropy.size()) + c.lengthChange;
    Put32LE(data, static_cast<uint32_t>(length < 0 ? 4 : length));
    if (c.variant == 0x10) {
    } else if (c.variant == 0x20) {
      data.push_back(0);
      data.push_back(type);
      Put16LE(data, static_cast<uint32_t>(factor));
    } else {
      Put32LE(data, 0);
    }
    const Bytes payload = Transformed(entropy, start);
    data.insert(data.end(), payload.begin(), payload.end());
    Bytes record;
    Put32LE(record, kContainerInfoBytes);
    Put32LE(record, c.width);
    Put32LE(record, c.rows);
    Put16LE(record, 0);
    Put16LE(record, static_cast<uint32_t>(c.recordFactor));
    // For variant 0x20 the field record's type rules.
    record.push_back(c.variant == 0x20 ? static_cast<uint8_t>(kContainerTypeGray) : type);
    record.push_back(c.variant);
    Put16LE(record, 0);
    Call call{48, 32, 24};
    call.formatCode = -20;
    call.containerHeader = record.data();
    const Result r = Decompress(data, call);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (r.status != kCodecImageComplete) continue;
    EXPECT_GE(testframes::PSNR(ImageOf(r, call, 48, 32), photo), 30.0) << c.name;
    if (expected.bitmap.empty()) expected = r;
    EXPECT_TRUE(r.bitmap == expected.bitmap) << c.name;
  }
  // Without the record the code is refused.
  Call none{48, 32, 24};
  none.formatCode = -20;
  EXPECT_EQ(Decompress(entropy, none).status, kCodecNotRecognised);
}

TEST(MemorySource, ClampsThePositionAndNeverLendsANegativeCount) {
  uint8_t block[10] = {};
  CodecContext* c = AllocCodecContext();
  c->MemoryBuffer = block;
  c->SourceSize = 10;
  c->SourceSizeLimit = 6;
  struct Case {
    uint64_t position;
    int32_t ask, lent;
    uint64_t after;
  } cases[] = {
      {0, 4, 4, 4}, {kNoPosition, 4, 2, 6}, {kNoPosition, 4, 0, 6}, {100, 4, 0, 10}, {2, -5, 0, 2},
  };
  for (const Case& k : cases) {
    uint8_t* window = nullptr;
    int32_t count = k.ask, end = 1;
    EXPECT_EQ(MemorySourceCallback(c, &window, k.position, &count, &end), kCodecOk);
    EXPECT_EQ(count, k.lent);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(c->MemoryPosition, k.after);
  }
  FreeRawBlock(c);
}

TEST(IsBadReadPtr, ProbesEveryPageOfTheRange) {
  kernel_test::GuardedBuffer buffer(100);
  const uint8_t* end = buffer.AtEnd(100);
  EXPECT_FALSE(IsBadReadPtr(end, 100));
  EXPECT_TRUE(IsBadReadPtr(end, 101));
  EXPECT_TRUE(IsBadReadPtr(buffer.AtStart() - 1, 1));
  EXPECT_FALSE(IsBadReadPtr(nullptr, 0));
  EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
}

}  // namespace

namespace {

// The fill pattern of skipped MCUs: runs of four pixels alternating 0xFF and
// 0x00, rows in groups of four that start alike, single rows after the last
// group; a resume that passes the row's end paints to its end only.
TEST(FillPattern, RunsRowsAndTheRowEnd) {
  CodecContext* c = AllocCodecContext();
  c->PixelCode = 3;
  c->MCUWidth = 8;
  c->MCULineBytes = 24;
  c->Width = 32;
  c->MCUSizeWidth = 8;
  c->ResumeMCU = 3;
  c->PendingFillMCUs = 2;
  std::vector<uint8_t> bitmap(6 * 96, 0x5A);
  uint8_t* rows[6];
  for (int i = 0; i < 6; ++i) rows[i] = &bitmap[static_cast<size_t>(i) * 96];
  const int32_t rect[4] = {0, 0, 32, 6};
  int32_t rowDone = 0;
  ASSERT_EQ(FillUndecodedMCURows(c, rows, rect, &rowDone), kCodecOk);
  EXPECT_EQ(rowDone, 1);
  EXPECT_EQ(c->ResumeMCU, 0);
  EXPECT_EQ(c->PendingFillMCUs, 1);
  const uint8_t first[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF};
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 72; ++x) ASSERT_EQ(rows[y][x], 0x5A) << "MCUs before the resume point stay";
    for (int x = 72; x < 96; ++x) {
      const uint8_t run = (x - 72) / 12 % 2 == 0 ? first[y] : static_cast<uint8_t>(~first[y]);
      ASSERT_EQ(rows[y][x], run) << x << "," << y;
    }
  }
  FreeRawBlock(c);
}

}  // namespace
