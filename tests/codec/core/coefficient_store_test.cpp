// The coefficient store: heap blocks and paging-file mappings behind one
// window interface, the view retries, clearing, the context's store and the
// temporary file name. Runs in both builds (under Wine against the real
// kernel's mappings).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/codec_heap.h"
#include "codec/coefficient_store.h"
#include "tests/codec/tables/counting_heap.h"
#include "tests/codec/tables/test_context.h"

namespace {

// Records every view the store tries and refuses those above a size.
struct ViewLog {
  static std::vector<uint64_t>& Sizes() {
    static std::vector<uint64_t> sizes;
    return sizes;
  }
  static uint64_t& Limit() {
    static uint64_t limit = ~0ull;
    return limit;
  }
  static bool Filter(uint64_t, uint64_t size) {
    Sizes().push_back(size);
    return size <= Limit();
  }
  ViewLog() {
    Sizes().clear();
    Limit() = ~0ull;
    previous_ = SetCodecViewFilter(&Filter);
  }
  ~ViewLog() { SetCodecViewFilter(previous_); }
  CodecViewFilter previous_;
};

constexpr uint64_t kGranularity = 65536;

// A store of `size` bytes that lives in a mapping: the heap refuses its block.
MappedBuffer* MappingStore(CountingHeap& heap, uint64_t size) {
  heap.FailAllocation(1);  // the record is allocation 0, the heap block 1
  MappedBuffer* store = CreateMappedBuffer(size);
  heap.FailAllocation(-1);
  return store;
}

TEST(CoefficientStore, WindowsOfHeapBlocksAndMappings) {
  const uint64_t size = 3 * kGranularity + 1000;
  struct Case {
    const char* what;
    uint64_t offset, length;
    CodecStatus expected;
    bool remaps;  // a mapping needs a new view for it
  };
  const Case cases[] = {
      {"first window", 0, 100, kStoreOk, false},
      {"a second request inside the view", 60000, 5000, kStoreOk, false},
      {"a window across views", kGranularity - 500, 2000, kStoreOk, true},
      {"ending at the size", size - 100, 100, kStoreOk, true},
      {"one byte past", size - 100, 101, kCodecBadArgument, false},
  };
  for (int kind : {kMappedBufferHeap, kMappedBufferMapping}) {
    CountingHeap heap;
    ViewLog views;
    MappedBuffer* store = kind == kMappedBufferHeap ? CreateMappedBuffer(size) : MappingStore(heap, size);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Kind, kind);
    EXPECT_EQ(store->Size, size);
    if (kind == kMappedBufferMapping) {
      EXPECT_EQ(store->Granularity, kGranularity);
      EXPECT_EQ(store->PreferredViewSize, kGranularity);
      EXPECT_EQ(store->ViewOffset, 0u);
      EXPECT_EQ(store->ViewSize, kGranularity) << "the first view is mapped at creation";
    }
    for (const Case& c : cases) {
      const size_t before = views.Sizes().size();
      uint8_t* at = nullptr;
      uint64_t available = 0;
      ASSERT_EQ(GetBufferWindow(store, &at, c.offset, c.length, &available), c.expected) << c.what;
      EXPECT_EQ(views.Sizes().size() > before, kind == kMappedBufferMapping && c.remaps) << c.what;
      if (c.expected != kStoreOk) continue;
      EXPECT_GE(available, c.length) << c.what;
      if (kind == kMappedBufferHeap) {
        EXPECT_EQ(at, store->Base + c.offset) << c.what;
        EXPECT_EQ(available, size - c.offset) << c.what;
      } else {
        EXPECT_EQ(store->ViewOffset % kGranularity, 0u) << c.what;
        EXPECT_EQ(at, store->Base + (c.offset - store->ViewOffset)) << c.what;
        EXPECT_EQ(available, store->ViewOffset + store->ViewSize - c.offset) << c.what;
      }
      // Every byte of the window is the store's: a pattern written through
      // one window reads back through another.
      for (uint64_t i = 0; i < c.length; ++i) at[i] = static_cast<uint8_t>((c.offset + i) * 7);
    }
    for (const Case& c : cases) {
      if (c.expected != kStoreOk) continue;
      uint8_t* at = nullptr;
      ASSERT_EQ(GetBufferWindow(store, &at, c.offset, c.length, nullptr), kStoreOk);
      bool same = true;
      for (uint64_t i = 0; i < c.length; ++i) same = same && at[i] == static_cast<uint8_t>((c.offset + i) * 7);
      EXPECT_TRUE(same) << c.what;
    }
    uint8_t* at = nullptr;
    EXPECT_EQ(GetBufferWindow(nullptr, &at, 0, 1, nullptr), kCodecNoCoefficientStore);
    DestroyMappedBuffer(store);
    EXPECT_EQ(heap.Live(), 0u);
  }
  DestroyMappedBuffer(nullptr);
}

TEST(CoefficientStore, SizesBeyondAHeapBlockAreMappings) {
  CountingHeap heap;
  MappedBuffer* store = CreateMappedBuffer(0xFFFFFFFFull);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Kind, kMappedBufferMapping);
  EXPECT_EQ(heap.Allocations(), 1u) << "only the record: no heap block of that size is tried";
  uint8_t* at = nullptr;
  ASSERT_EQ(GetBufferWindow(store, &at, 0xFFFFFFFFull - 16, 16, nullptr), kStoreOk);
  EXPECT_EQ(at[15], 0) << "a new mapping reads zero";
  at[15] = 1;
  DestroyMappedBuffer(store);

  // No paging-file section that large: the creation fails and leaves nothing.
  EXPECT_EQ(CreateMappedBuffer(1ull << 62), nullptr);
  EXPECT_EQ(heap.Live(), 0u);
}

// A view the address space cannot hold is retried at half the size, down to
// what the window needs; when even that fails no view is left mapped.
TEST(CoefficientStore, AFailingViewIsHalvedDownToTheWindow) {
  CountingHeap heap;
  MappedBuffer* store = MappingStore(heap, 8 * kGranularity);
  ASSERT_NE(store, nullptr);
  ViewLog views;
  ViewLog::Limit() = 16384;
  uint8_t* at = nullptr;
  ASSERT_EQ(GetBufferWindow(store, &at, 3 * kGranularity + 10, 100, nullptr), kStoreOk);
  EXPECT_EQ(views.Sizes(), (std::vector<uint64_t>{65536, 32768, 16384}));
  EXPECT_EQ(store->ViewOffset, 3 * kGranularity);
  EXPECT_EQ(store->ViewSize, 16384u);
  EXPECT_EQ(at, store->Base + 10);

  views.Sizes().clear();
  ASSERT_EQ(GetBufferWindow(store, &at, 5 * kGranularity, 20000, nullptr), kCodecOutOfMemory);
  EXPECT_EQ(views.Sizes(), (std::vector<uint64_t>{65536, 32768, 20000})) << "never below the window";
  EXPECT_EQ(store->Base, nullptr) << "the old view is gone, and nothing points into it";
  EXPECT_EQ(store->ViewSize, 0u);

  // A window inside the unmapped view is mapped afresh, not served from it.
  views.Sizes().clear();
  ViewLog::Limit() = 0;
  EXPECT_EQ(GetBufferWindow(store, &at, 3 * kGranularity + 10, 100, nullptr), kCodecOutOfMemory);
  EXPECT_FALSE(views.Sizes().empty());
  ViewLog::Limit() = ~0ull;
  EXPECT_EQ(GetBufferWindow(store, &at, 3 * kGranularity + 10, 100, nullptr), kStoreOk);
  DestroyMappedBuffer(store);
  EXPECT_EQ(heap.Live(), 0u);
}

// A 32-bit process has no room for views of gigabytes: a mapping is cleared
// one view of the preferred size at a time.
TEST(CoefficientStore, ClearingAMappingNeedsNoViewLargerThanThePreferredOne) {
  CountingHeap heap;
  const uint64_t size = 48 * kGranularity + 123;
  MappedBuffer* store = MappingStore(heap, size);
  ASSERT_NE(store, nullptr);
  uint8_t* at = nullptr;
  for (uint64_t offset = 0; offset < size; offset += kGranularity) {
    const uint64_t n = size - offset < kGranularity ? size - offset : kGranularity;
    ASSERT_EQ(GetBufferWindow(store, &at, offset, n, nullptr), kStoreOk);
    memset(at, 0xEE, static_cast<size_t>(n));
  }
  {
    ViewLog views;
    ViewLog::Limit() = kGranularity;
    ASSERT_EQ(ZeroMappedBuffer(store, size), kStoreOk);
  }
  bool zero = true;
  for (uint64_t offset = 0; offset < size; offset += kGranularity) {
    const uint64_t n = size - offset < kGranularity ? size - offset : kGranularity;
    ASSERT_EQ(GetBufferWindow(store, &at, offset, n, nullptr), kStoreOk);
    for (uint64_t i = 0; i < n; ++i) zero = zero && at[i] == 0;
  }
  EXPECT_TRUE(zero);
  EXPECT_EQ(ZeroMappedBuffer(store, size + 1), kCodecBadArgument);
  EXPECT_EQ(ZeroMappedBuffer(nullptr, 1), kCodecNoCoefficientStore);
  DestroyMappedBuffer(store);
}

// The context's store: its size from the MCU rows, the encoder's correction
// buffer, the decoder's zeros, and teardown by FreeCodecContext.
TEST(CoefficientStore, TheContextsStoreForEachMode) {
  CountingHeap heap;
  heap.FillNewBlocks(0xA5);
  TestContext c(kLayout420);
  c->Height = 17;
  c->MCUHeight = 16;
  c->MCURowCoefficientBytes = 6 * 128 * 3;
  const size_t contextBlocks = heap.Live();

  ASSERT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreEncoder), kCodecOk);
  ASSERT_NE(c->CoefficientBuffer, nullptr);
  EXPECT_EQ(c->CoefficientBuffer->Size, 2u * 6 * 128 * 3);
  ASSERT_NE(c->CorrectionBits, nullptr);
  EXPECT_EQ(c->CorrectionBitsEnd, c->CorrectionBits);

  ASSERT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreDecoder), kCodecOk);
  EXPECT_EQ(c->CorrectionBits, nullptr);
  uint8_t* at = nullptr;
  ASSERT_EQ(GetBufferWindow(c->CoefficientBuffer, &at, 0, c->CoefficientBuffer->Size, nullptr), kStoreOk);
  bool zero = true;
  for (uint64_t i = 0; i < c->CoefficientBuffer->Size; ++i) zero = zero && at[i] == 0;
  EXPECT_TRUE(zero) << "a decoder's store reads zero";

  // Without room for the correction buffer the encoder has no store at all.
  heap.FailAllocation(2);  // record, heap block, correction buffer
  EXPECT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreEncoder), kCodecOutOfMemory);
  EXPECT_EQ(c->CoefficientBuffer, nullptr);
  heap.FailAllocation(0);
  EXPECT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreEncoder), kCodecOutOfMemory);
  EXPECT_EQ(CreateCoefficientBuffer(c.context, 3), kCodecBadArgument);

  ASSERT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreEncoder), kCodecOk);
  FreeCodecContext(c.context);
  EXPECT_EQ(c->CoefficientBuffer, nullptr);
  EXPECT_EQ(c->CorrectionBits, nullptr);
  EXPECT_EQ(heap.Live(), contextBlocks) << "the context holds nothing more";
  EXPECT_EQ(heap.BadReleases(), 0u);
}

// A decoder's store above the cleared-heap limit lives in a mapping, which
// reads zero as the platform makes it: neither a heap block of its size nor a
// view of the whole is needed to clear it (a header of a few bytes can claim
// gigabytes).
TEST(CoefficientStore, ALargeDecodersStoreIsAMappingThatReadsZeroUncleared) {
  constexpr int32_t kRowBytes = 8192 * 3 * 128;
  for (int32_t height : {11200, 272}) {  // 4.4 GB; 83 MB, above the limit
    CountingHeap heap;
    TestContext c(kLayout444);
    c->Height = height;
    c->MCUHeight = 8;
    c->MCURowCoefficientBytes = kRowBytes;
    ASSERT_GT(static_cast<uint64_t>(height / 8) * kRowBytes, kLargestClearedHeapStore);
    ViewLog views;
    ASSERT_EQ(CreateCoefficientBuffer(c.context, kCoefficientStoreDecoder), kCodecOk) << height;
    MappedBuffer* store = c->CoefficientBuffer;
    ASSERT_EQ(store->Kind, kMappedBufferMapping) << height;
    EXPECT_LT(heap.PeakBytes(), kLargestClearedHeapStore) << height;
    EXPECT_EQ(views.Sizes().size(), 1u) << "the first view alone";
    uint8_t* at = nullptr;
    const uint64_t last = store->Size - kRowBytes;
    ASSERT_EQ(GetBufferWindow(store, &at, last, kRowBytes, nullptr), kStoreOk);
    bool zero = true;
    for (uint64_t i = 0; i < kRowBytes; i += 4093) zero = zero && at[i] == 0;
    EXPECT_TRUE(zero) << height;
  }
}

TEST(CoefficientStore, MemDupCopies) {
  CountingHeap heap;
  const char text[] = "coefficients";
  void* copy = MemDup(text, sizeof text);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(static_cast<const char*>(copy), text);
  CodecFree(copy);
  EXPECT_EQ(MemDup(nullptr, 4), nullptr);
  heap.FailAllocation(0);
  EXPECT_EQ(MemDup(text, sizeof text), nullptr);
}

TEST(CoefficientStore, TempFileNamesAreNewFilesInTheTempFolder) {
  WCHAR folder[kTempPathChars];
  const DWORD length = GetTempPathW(kTempPathChars, folder);
  ASSERT_GT(length, 0u);
  WCHAR first[kTempPathChars], second[kTempPathChars];
  ASSERT_EQ(MakeTempFileName(first), kCodecOk);
  ASSERT_EQ(MakeTempFileName(second), kCodecOk);
  const std::wstring name = first;
  EXPECT_EQ(name.compare(0, length, folder), 0) << "in the temporary folder";
  EXPECT_EQ(name.compare(length, 2, kTempFilePrefix), 0) << "with the codec's prefix";
  EXPECT_NE(name, std::wstring(second));
  for (const WCHAR* made : {first, second}) {
    EXPECT_NE(GetFileAttributesW(made), INVALID_FILE_ATTRIBUTES) << "the file is made";
    EXPECT_TRUE(DeleteFileW(made));
  }
}

}  // namespace
