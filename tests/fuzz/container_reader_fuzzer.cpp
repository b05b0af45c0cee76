// The container reader: its header in the stream (format codes 5 and 20) and
// its info record held apart with the field data in the stream (codes -5 and
// -20), through the decoder's start step, which reads either and sizes the
// image from it. The first input byte picks the code; for -5 and -20 the next
// 20 bytes are the record; the rest is the stream, in a block of exactly its
// size. The status is 0 or negative.
#include <cstring>

#include "codec/codec_context.h"
#include "codec/container_format.h"
#include "decoder/decoder_driver.h"
#include "decoder/decompress_entry.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Reader in(data, size);
  const int32_t codes[] = {5, -20, 20, -5};
  const int32_t formatCode = codes[in.U8() & 3];
  std::vector<uint8_t> record;
  if (formatCode < 0) {
    record = in.Bytes(kContainerInfoBytes, kContainerInfoBytes);
    record.resize(kContainerInfoBytes, 0);
  }
  const std::vector<uint8_t> bytes = in.Bytes(SIZE_MAX, SIZE_MAX);
  uint8_t* stream = fuzzinput::NewExactBlock(bytes.size());
  if (!bytes.empty()) std::memcpy(stream, bytes.data(), bytes.size());

  CodecContext* c = AllocCodecContext();
  FUZZ_CHECK(c != nullptr);
  CodecStatus status = SetupMemoryDecompress(c, stream, formatCode, static_cast<uint32_t>(bytes.size()), 0, 0,
                                             formatCode < 0 ? record.data() : nullptr);
  FUZZ_CHECK(status == kCodecOk);
  status = StartDecompress(c);
  FUZZ_CHECK(status <= 0);
  FreeCodecContext(c);
  FreeRawBlock(c);
  std::free(stream);
  return 0;
}
