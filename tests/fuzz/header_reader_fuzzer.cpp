// The header and segment reader alone: ReadJPEGHeaders through the memory
// source, from the SOI search to the first scan header, on any bytes. The
// first input byte picks the set-up (format code 10, or -10 whose motion-JPEG
// streams may leave the Huffman tables out) and the row count; every byte
// after it is the stream, in a block of exactly its size. A success gives a
// frame the decoder can size, or a tables-only stream; the stream is never
// written.
#include <cstring>

#include "codec/codec_context.h"
#include "decoder/decompress_entry.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Reader in(data, size);
  const uint8_t setup = in.U8();
  const std::vector<uint8_t> bytes = in.Bytes(SIZE_MAX, SIZE_MAX);
  uint8_t* stream = fuzzinput::NewExactBlock(bytes.size());
  if (!bytes.empty()) std::memcpy(stream, bytes.data(), bytes.size());

  CodecContext* c = AllocCodecContext();
  FUZZ_CHECK(c != nullptr);
  const int32_t formatCode = (setup & 1) ? -10 : 10;
  // The bitmap's rows: 0 (none given), a field's worth or a frame's.
  const int32_t rowCounts[] = {0, 16, 240, 480};
  CodecStatus status = SetupMemoryDecompress(c, stream, formatCode, static_cast<uint32_t>(bytes.size()), 0,
                                             rowCounts[(setup >> 1) & 3], nullptr);
  FUZZ_CHECK(status == kCodecOk);
  status = ReadDecoderHeaders(c);
  FUZZ_CHECK(status <= 0);
  // EOI before a scan ends a tables-only stream with 0 too; a scan header
  // read means a frame of 16-bit dimensions (a width or height of 0 is the
  // driver's to refuse).
  if (status == kCodecOk && c->ScanComponentCount != 0) {
    FUZZ_CHECK(c->Width >= 0 && c->Width <= 65535 && c->Height >= 0 && c->Height <= 65535);
    FUZZ_CHECK(c->ComponentCount >= 1 && c->ComponentCount <= 4);
    FUZZ_CHECK(c->ScanComponentCount >= 1 && c->ScanComponentCount <= c->ComponentCount);
  }
  FUZZ_CHECK(bytes.empty() || std::memcmp(stream, bytes.data(), bytes.size()) == 0);
  FreeCodecContext(c);
  FreeRawBlock(c);
  std::free(stream);
  return 0;
}
