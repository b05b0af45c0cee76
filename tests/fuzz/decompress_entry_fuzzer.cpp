// DecompressJPEGFromMemory on any bytes, into a bitmap of the size, depth
// and row order the input picks, with any options: the data and the
// container's info record in blocks of exactly their size, the bitmap in a
// block of exactly the size its header implies, so that any read or write
// past one is caught. The status is 1 or negative, never 0, and the caller's
// bytes are as they were, whatever the call gave.
#include <climits>
#include <cstring>

#include "decoder/decompress_entry.h"
#include "tests/fuzz/decompress_case.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Bounds that keep one run fast.
constexpr uint64_t kMaxBitmapBytes = 1 << 22;

// The bitmap's bytes as the entry computes them, or 0 for arguments it
// refuses (no pixel may be written then).
bool BitmapBytes(const decompresscase::Case& c, uint64_t* bytes) {
  *bytes = 0;
  if (c.width < 0 || c.bitsPerPixel <= 0 || c.height == INT_MIN) return true;
  const uint64_t stride = ((static_cast<uint64_t>(c.width) * static_cast<uint64_t>(c.bitsPerPixel) + 31) >> 3) & ~3ull;
  const uint64_t rows = static_cast<uint64_t>(c.height < 0 ? -static_cast<int64_t>(c.height) : c.height);
  if (rows != 0 && stride > kMaxBitmapBytes / rows) return false;
  *bytes = stride * rows;
  return *bytes <= kMaxBitmapBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzinput::Reader in(data, size);
  const decompresscase::Case c = decompresscase::Read(in);
  uint64_t bitmapBytes = 0;
  if (!BitmapBytes(c, &bitmapBytes)) return 0;
  const bool refusedArguments = c.width < 0 || c.bitsPerPixel <= 0 || c.height == INT_MIN || c.stream.size() < 2;

  uint8_t* stream = fuzzinput::NewExactBlock(c.stream.size());
  if (!c.stream.empty()) std::memcpy(stream, c.stream.data(), c.stream.size());
  uint8_t* record = nullptr;
  if (decompresscase::HasRecord(c.formatCode)) {
    record = fuzzinput::NewExactBlock(c.record.size());
    if (!c.record.empty()) std::memcpy(record, c.record.data(), c.record.size());
  }
  uint8_t* pixels = fuzzinput::NewExactBlock(static_cast<size_t>(bitmapBytes));
  if (bitmapBytes != 0) std::memset(pixels, 0x5A, static_cast<size_t>(bitmapBytes));

  const CodecStatus status =
      DecompressJPEGFromMemory(stream, static_cast<uint32_t>(c.stream.size()), pixels, c.formatCode, c.width,
                               c.height, c.bitsPerPixel, record, c.options);

  FUZZ_CHECK(status == kCodecImageComplete || status < 0);
  if (refusedArguments) FUZZ_CHECK(status == kCodecBadArgument);
  FUZZ_CHECK(c.stream.empty() || std::memcmp(stream, c.stream.data(), c.stream.size()) == 0);
  FUZZ_CHECK(c.record.empty() || std::memcmp(record, c.record.data(), c.record.size()) == 0);
  std::free(pixels);
  std::free(record);
  std::free(stream);
  return 0;
}
