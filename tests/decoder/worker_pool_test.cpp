// The decoder's worker pool: the threaded decoder writes the bitmap of the
// single-threaded one byte for byte, whatever the processor count, the
// sampling, the size and the decoding rectangle; a failing task stops the
// queuing; a worker whose CreateThread fails changes nothing; the teardown
// runs what is queued and leaves no thread, handle or block behind. The
// processor count, thread starts and workers are steered through the pool's
// seams, never by a delay.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "codec/band_plan.h"
#include "codec/compress_entry.h"
#include "decoder/decoder_driver.h"
#include "decoder/decompress_entry.h"
#include "decoder/worker_pool.h"
#include "decoder_test_support.h"
#include "decompress_test_support.h"
#include "tests/codec/driver/test_frames.h"
#include "tests/codec/tables/counting_heap.h"

namespace {

using decompress_test::AtEveryLevel;
using decompress_test::Bytes;
using testframes::Image;
using testframes::Input;

constexpr int32_t kGray = 0;  // Encode's code for a gray image

Image Photo(int w, int h) { return testframes::AstronautTiled(w, h); }

Bytes Encode(const Image& image, int32_t code) {
  const bool gray = code == kGray;
  const Image source = gray ? testframes::ToGray(image) : image;
  const testframes::Compressed coded = testframes::CompressBitmap(
      testframes::MakeBitmap(source, gray ? Input::Gray8 : Input::RGB24), gray ? kFormatCode444 : code, 40);
  EXPECT_EQ(coded.status, kCodecImageComplete);
  return coded.bytes;
}

// The seams back at their defaults whatever a test did.
struct Seams {
  explicit Seams(int processors) { ForceProcessorCount(processors); }
  ~Seams() {
    ForceProcessorCount(-1);
    FailWorkerCreateThread(0);
    HoldWorkersOn(nullptr);
  }
};

// Open kernel handles of the process, where the layer can tell exactly.
long HandleCount() {
#if defined(_WIN32)
  return 0;
#else
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<long>(count);
#endif
}

// One image through the driver: a context over the caller's block with the
// encoder's tables supplied, the bitmap top-down at the working pixel code.
class DriverDecode {
 public:
  // bufferRows: band buffers of that many rows across the image (0: the entry's plan).
  DriverDecode(const Bytes& stream, int32_t width, int32_t height, bool threads, const int32_t* region = nullptr,
               uint32_t flags2 = 0, int32_t bufferRows = 0)
      : data_(stream), width_(width), height_(height) {
    c_ = AllocCodecContext();
    EXPECT_EQ(SetupMemoryDecompress(c_, data_.data(), -10, static_cast<uint32_t>(data_.size()), 0, height, nullptr),
              kCodecOk);
    if (threads) c_->CodecFlags2 |= kFlag2DecoderThreads;
    c_->CodecFlags2 |= flags2;
    if (region != nullptr) std::memcpy(c_->DecodeRegion, region, sizeof c_->DecodeRegion);
    if (bufferRows != 0) {
      c_->BufferWidth = width;
      c_->BufferHeight = bufferRows;
    }
    start_ = StartDecompress(c_);
    const int32_t code = c_->PixelCode >= 1 && c_->PixelCode <= 4 ? c_->PixelCode : 3;
    stride_ = width * code;
    pixels_.assign(static_cast<size_t>(stride_) * height, 0x5A);
    for (int32_t y = 0; y < height; ++y) rows_.push_back(&pixels_[static_cast<size_t>(y) * stride_]);
  }
  ~DriverDecode() { Free(); }
  DriverDecode(const DriverDecode&) = delete;
  DriverDecode& operator=(const DriverDecode&) = delete;

  // DecompressRows until the end of the image or an error. With `expected`,
  // the rows each call reports written must already hold their pixels.
  CodecStatus Run(const Bytes* expected = nullptr) {
    if (start_ != kCodecOk) return start_;
    for (int calls = 0; calls < 100000; ++calls) {
      int32_t rect[4] = {};
      const CodecStatus status = DecompressRows(c_, rows_.data(), rect);
      if (status != kCodecOk || rect[kRectLeft] >= rect[kRectRight]) return status;
      reported_ += rect[kRectBottom] - rect[kRectTop];
      for (int32_t y = rect[kRectTop]; expected != nullptr && y < rect[kRectBottom]; ++y) {
        const size_t at = static_cast<size_t>(y) * stride_ + static_cast<size_t>(rect[kRectLeft]) * (stride_ / width_);
        const size_t bytes = static_cast<size_t>(rect[kRectRight] - rect[kRectLeft]) * (stride_ / width_);
        EXPECT_EQ(std::memcmp(&pixels_[at], &(*expected)[at], bytes), 0) << "row " << y << " reported early";
      }
    }
    return -999;
  }
  int32_t ReportedRows() const { return reported_; }
  // One MCU row of the current band, then the walk's next step, as the
  // driver's row loop takes them, without its waits.
  CodecStatus Band() {
    const CodecStatus status = DecompressBand(c_, rows_.data());
    if (status == kCodecOk) NextBand(c_);
    return status;
  }
  void Free() {
    if (c_ == nullptr) return;
    FreeCodecContext(c_);
    FreeRawBlock(c_);
    c_ = nullptr;
  }

  CodecContext* context() const { return c_; }
  CodecStatus start() const { return start_; }
  const Bytes& pixels() const { return pixels_; }
  int32_t stride() const { return stride_; }
  int32_t Workers() const { return c_->DecoderPool != nullptr ? c_->DecoderPool->WorkerCount() : 0; }
  int32_t StartedWorkers() const {
    int32_t started = 0;
    for (int32_t i = 0; i < Workers(); ++i) started += c_->DecoderPool->Worker(i)->IsStarted() ? 1 : 0;
    return started;
  }

 private:
  Bytes data_;
  int32_t width_, height_;
  CodecContext* c_ = nullptr;
  CodecStatus start_ = kCodecOk;
  int32_t stride_ = 0;
  int32_t reported_ = 0;
  Bytes pixels_;
  std::vector<uint8_t*> rows_;
};

struct Sampling {
  const char* name;
  int32_t code;
};
const Sampling kSamplings[] = {{"gray", kGray},
                               {"4:4:4", kFormatCode444},
                               {"4:2:2", kFormatCode422},
                               {"4:2:0", kFormatCode420}};

TEST(WorkerPool, BitmapEqualsTheSingleThreadedOneAtEveryProcessorCount) {
  struct Size {
    int32_t width, height;
  };
  const Size sizes[] = {{45, 37}, {64, 48}, {203, 61}};
  const struct Region {
    const char* name;
    int32_t rect[4];
  } regions[] = {
      {"whole image", {0, 0, INT32_MAX, INT32_MAX}},
      {"cut at both sides", {13, 5, 37, 29}},
      {"one column band", {24, 0, 31, 37}},
  };
  const struct Processors {
    int processors, workers;
  } counts[] = {{1, 0}, {2, 1}, {4, 2}, {8, 2}};
  for (const Sampling& sampling : kSamplings) {
    for (const Size& size : sizes) {
      const Bytes stream = Encode(Photo(size.width, size.height), sampling.code);
      AtEveryLevel([&](int level) {
        for (const Region& region : regions) {
          DriverDecode single(stream, size.width, size.height, false, region.rect);
          ASSERT_EQ(single.Run(), kCodecOk);
          ASSERT_TRUE(single.pixels() != Bytes(single.pixels().size(), 0x5A));
          for (const Processors& count : counts) {
            Seams seams(count.processors);
            DriverDecode threaded(stream, size.width, size.height, true, region.rect);
            ASSERT_EQ(threaded.start(), kCodecOk);
            EXPECT_EQ(threaded.Workers(), count.workers);
            EXPECT_EQ(threaded.StartedWorkers(), count.workers);
            EXPECT_EQ(threaded.Run(), kCodecOk);
            EXPECT_TRUE(threaded.pixels() == single.pixels())
                << sampling.name << " " << size.width << "x" << size.height << " level " << level << " "
                << region.name << " on " << count.processors << " processors";
          }
        }
      });
    }
  }
}

// Restart markers inside the chunks, and a restart out of sequence that the
// tolerant entry passes over: the same bitmap with and without workers.
TEST(WorkerPool, RestartIntervalsGiveTheSingleThreadedBitmap) {
  const int32_t width = 120, height = 56;
  for (const int32_t interval : {1, 3, 7}) {
    CompressTestSettings restarts = {};
    restarts.RestartInterval = interval;
    SetCompressTestSettings(&restarts);
    Bytes stream = Encode(Photo(width, height), kFormatCode420);
    SetCompressTestSettings(nullptr);
    for (const bool outOfSequence : {false, true}) {
      if (outOfSequence) {
        size_t rst = 0;
        while (rst + 1 < stream.size() && !(stream[rst] == 0xFF && stream[rst + 1] == 0xD3)) ++rst;
        ASSERT_LT(rst + 1, stream.size());
        stream[rst + 1] = 0xD6;
      }
      decompress_test::Call call{width, height, 24};
      call.formatCode = -10;
      call.options = kDecompressTolerateCorrupt;
      const decompress_test::Result single = decompress_test::Decompress(stream, call);
      ASSERT_EQ(single.status, kCodecImageComplete);
      Seams seams(4);
      call.options |= kDecompressAllowThreads;
      const decompress_test::Result threaded = decompress_test::Decompress(stream, call);
      EXPECT_EQ(threaded.status, kCodecImageComplete);
      EXPECT_TRUE(threaded.bitmap == single.bitmap) << "interval " << interval << " " << outOfSequence;
    }
  }
}

// Through the entry too, with its row table and field handling.
TEST(WorkerPool, EntryWithThreadsAllowedDecodesAsWithout) {
  const Bytes stream = Encode(Photo(150, 90), kFormatCode420);
  decompress_test::Call call{150, -90, 24};
  call.formatCode = -10;
  const decompress_test::Result single = decompress_test::Decompress(stream, call);
  ASSERT_EQ(single.status, kCodecImageComplete);
  Seams seams(4);
  call.options |= kDecompressAllowThreads;
  const decompress_test::Result threaded = decompress_test::Decompress(stream, call);
  EXPECT_EQ(threaded.status, kCodecImageComplete);
  EXPECT_TRUE(threaded.bitmap == single.bitmap);
}

// 12-bit samples: the tasks' 12-bit inverse DCT, into 16-bit words and 12-bit pairs.
TEST(WorkerPool, TwelveBitImageDecodesAsWithoutThreads) {
  const int32_t width = 40, height = 24;  // 5 x 3 blocks
  std::vector<decoder_test::Coefficients> blocks(15);
  for (size_t i = 0; i < blocks.size(); ++i) {
    blocks[i] = {};
    const int32_t n = static_cast<int32_t>(i);
    blocks[i][0] = 8 * (n * 37 % 200 - 100);  // DC differences within the tables' categories
    blocks[i][1] = 40 - n * 9;
    blocks[i][5] = n % 4 * 30;
  }
  decoder_test::StreamBuilder b;
  b.SOI().DQT(0, 1).SOF(0xC1, 12, height, width, {{1, 1, 1, 0}}).StandardDHT().SOS({{1, 0, 0}});
  b.Raw(decoder_test::EncodeBlocks(blocks, AnnexKLuminanceDC.Counts, AnnexKLuminanceAC.Counts)).EOI();
  for (const int32_t bits : {16, 12}) {
    AtEveryLevel([&](int level) {
      decompress_test::Call call{width, height, bits};
      const decompress_test::Result single = decompress_test::Decompress(b.bytes(), call);
      ASSERT_EQ(single.status, kCodecImageComplete);
      Seams seams(4);
      call.options = kDecompressAllowThreads;
      const decompress_test::Result threaded = decompress_test::Decompress(b.bytes(), call);
      EXPECT_EQ(threaded.status, kCodecImageComplete);
      EXPECT_TRUE(threaded.bitmap == single.bitmap) << bits << " bits, level " << level;
    });
  }
}

TEST(WorkerPool, NoPoolWithoutTheFlagOnOneProcessorOrForProgressiveAndLossless) {
  const Bytes stream = Encode(Photo(32, 16), kFormatCode444);
  const struct Case {
    const char* name;
    bool threads;
    int processors;
    uint32_t codecFlags;
    bool pool;
  } cases[] = {
      {"threads not allowed", false, 4, 0, false},   {"one processor", true, 1, 0, false},
      {"progressive", true, 4, kFlagProgressive, false}, {"lossless", true, 4, kFlagLossless, false},
      {"baseline on two", true, 2, 0, true},
  };
  for (const Case& c : cases) {
    Seams seams(c.processors);
    DriverDecode decode(stream, 32, 16, c.threads);
    ASSERT_EQ(decode.start(), kCodecOk);
    // The flags of the image kind are what the start step reads.
    CodecContext* context = decode.context();
    context->CodecFlags |= c.codecFlags;
    EXPECT_EQ(StartDecoderThreads(context), kCodecOk);
    EXPECT_EQ(context->DecoderPool != nullptr, c.pool) << c.name;
    EXPECT_EQ(context->DecoderTaskFreeList != nullptr, c.pool) << c.name;
    EXPECT_EQ(context->DecoderErrorLock != nullptr, c.pool) << c.name;
    EXPECT_EQ(context->DecoderRegionList, nullptr) << c.name;
    context->CodecFlags &= ~c.codecFlags;
  }
}

TEST(WorkerPool, WorkerWhoseThreadCannotStartNeitherHangsNorAltersTheOutput) {
  const Bytes stream = Encode(Photo(77, 53), kFormatCode422);
  DriverDecode single(stream, 77, 53, false);
  ASSERT_EQ(single.Run(), kCodecOk);
  const struct Case {
    uint32_t failed;
    int started;
  } cases[] = {{0x1, 1}, {0x2, 1}, {0x3, 0}};
  for (const Case& c : cases) {
    Seams seams(4);
    const long handles = HandleCount();
    FailWorkerCreateThread(c.failed);
    {
      DriverDecode threaded(stream, 77, 53, true);
      ASSERT_EQ(threaded.Workers(), 2);
      EXPECT_EQ(threaded.StartedWorkers(), c.started) << c.failed;
      EXPECT_EQ(threaded.Run(), kCodecOk);
      EXPECT_TRUE(threaded.pixels() == single.pixels()) << c.failed;
    }
    EXPECT_EQ(HandleCount(), handles) << c.failed;
  }
}

// Fails once it runs; RunTask deletes it.
class FailingTask : public CTask {
 public:
  CodecStatus Execute(CodecContext*) override { return kCodecOutOfMemory; }
};

TEST(WorkerPool, FailingTaskStopsQueuingAndTasksQueuedBeforeItStillRun) {
  const int32_t width = 64, height = 48;  // three MCU rows of 16 at 4:2:0
  const Bytes stream = Encode(Photo(width, height), kFormatCode420);
  DriverDecode single(stream, width, height, false);
  ASSERT_EQ(single.Run(), kCodecOk);
  // Workers that run, and none (the caller runs every task as it drains).
  for (const uint32_t failed : {0x0u, 0x3u}) {
    CountingHeap heap;
    Seams seams(4);
    FailWorkerCreateThread(failed);
    DriverDecode threaded(stream, width, height, true);
    ASSERT_EQ(threaded.start(), kCodecOk);
    CodecContext* c = threaded.context();
    ASSERT_EQ(threaded.Band(), kCodecOk);  // MCU row 0 queued
    c->DecoderPool->AddTask(new FailingTask);
    EXPECT_EQ(FinishQueuedTasks(c), kCodecOutOfMemory);
    const int32_t cached = c->DecoderTaskFreeList->CachedCount();
    EXPECT_GE(cached, 1);
    // The next chunk's call reports it, and nothing further is queued.
    EXPECT_EQ(threaded.Band(), kCodecOutOfMemory);
    EXPECT_EQ(FinishQueuedTasks(c), kCodecOutOfMemory);
    EXPECT_EQ(c->DecoderFirstError, kCodecOutOfMemory);
    const size_t rowBytes = static_cast<size_t>(threaded.stride());
    // Rows 0 to 31 written as the single-threaded decoder writes them, the rest untouched.
    EXPECT_EQ(std::memcmp(threaded.pixels().data(), single.pixels().data(), 32 * rowBytes), 0) << failed;
    for (size_t i = 32 * rowBytes; i < threaded.pixels().size(); ++i) {
      ASSERT_EQ(threaded.pixels()[i], 0x5A) << failed;
    }
    threaded.Free();
    EXPECT_EQ(heap.Live(), 0u);
    EXPECT_EQ(heap.BadReleases(), 0u);
  }
}

// A stream that turns invalid part-way: bytes that no Huffman code starts
// with, from the middle of the entropy data on.
Bytes Corrupted(const Bytes& stream) {
  Bytes bad = stream;
  const size_t sos = [&] {
    for (size_t i = 0; i + 1 < bad.size(); ++i)
      if (bad[i] == 0xFF && bad[i + 1] == 0xDA) return i;
    return bad.size();
  }();
  const size_t from = sos + (bad.size() - sos) / 2;
  for (size_t i = from; i + 2 < bad.size() && i < from + 64; i += 2) {
    bad[i] = 0xFF;
    bad[i + 1] = 0x00;
  }
  return bad;
}

TEST(WorkerPool, StreamTurningInvalidWhileTasksAreQueuedFreesEverything) {
  const int32_t width = 96, height = 80;
  const Bytes stream = Corrupted(Encode(Photo(width, height), kFormatCode420));
  DriverDecode single(stream, width, height, false);
  const CodecStatus expected = single.Run();
  ASSERT_LT(expected, 0);
  CountingHeap heap;
  Seams seams(4);
  const long handles = HandleCount();
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(gate, nullptr);
  HoldWorkersOn(gate);
  {
    DriverDecode threaded(stream, width, height, true);
    ASSERT_EQ(threaded.StartedWorkers(), 2);
    CodecStatus status = kCodecOk;
    int bands = 0;
    while (status == kCodecOk && bands++ < 100) status = threaded.Band();
    EXPECT_EQ(status, expected);
    // Tasks are queued and both workers hold one; the teardown runs them all
    // once the workers go on.
    EXPECT_GE(threaded.context()->DecoderPool->WorkerCount(), 2);
    SetEvent(gate);
    threaded.Free();
  }
  HoldWorkersOn(nullptr);
  CloseHandle(gate);
  EXPECT_EQ(heap.Live(), 0u);
  EXPECT_EQ(heap.BadReleases(), 0u);
  EXPECT_EQ(HandleCount(), handles);
}

// Tolerating corrupt data, the MCUs before the failure are written by both decoders.
TEST(WorkerPool, CorruptDataToleratedGivesTheSingleThreadedBitmap) {
  const int32_t width = 96, height = 80;
  const Bytes stream = Corrupted(Encode(Photo(width, height), kFormatCode444));
  decompress_test::Call call{width, height, 24};
  call.formatCode = -10;
  call.options = kDecompressTolerateCorrupt;
  const decompress_test::Result single = decompress_test::Decompress(stream, call);
  ASSERT_EQ(single.status, kCodecImageComplete);
  for (const uint32_t failed : {0x0u, 0x3u}) {
    Seams seams(4);
    FailWorkerCreateThread(failed);
    call.options = kDecompressTolerateCorrupt | kDecompressAllowThreads;
    const decompress_test::Result threaded = decompress_test::Decompress(stream, call);
    EXPECT_EQ(threaded.status, kCodecImageComplete);
    EXPECT_TRUE(threaded.bitmap == single.bitmap) << failed;
  }
}

TEST(WorkerPool, RecycledTaskIsZeroedAndResizedToExactlyTheNewSize) {
  CountingHeap heap;
  CTaskFreeList list;
  ChunkTaskValues values{};
  values.bufferBytes = 256;
  CIDCTAndConvertTask* task = list.Acquire(values);
  ASSERT_NE(task, nullptr);
  ASSERT_NE(task->coefficients, nullptr);
  const size_t live = heap.LiveBytes();
  // As the decoding thread leaves a task that never ran: it says how much it wrote.
  std::memset(task->coefficients, 0x7F, 256);
  task->dirtyBytes = 256;
  int16_t* const same = task->coefficients;
  list.Release(task);
  task = list.Acquire(values);
  EXPECT_EQ(task->coefficients, same);
  EXPECT_EQ(heap.LiveBytes(), live);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(task->coefficients[i], 0);
  list.Release(task);
  values.bufferBytes = 1024;
  task = list.Acquire(values);
  EXPECT_EQ(heap.LiveBytes(), live - 256 + 1024);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(task->coefficients[i], 0);
  // A resize that fails keeps the old buffer and takes a new task instead.
  list.Release(task);
  values.bufferBytes = 64;
  heap.FailAllocation(0);
  task = list.Acquire(values);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(list.CachedCount(), 0);
  delete task;
}

TEST(WorkerPool, StopAndTeardownOfAPoolWaitForNoUnstartedThread) {
  Seams seams(8);
  const long handles = HandleCount();
  for (const uint32_t failed : {0x0u, 0x1u, 0x3u}) {
    FailWorkerCreateThread(failed);
    CodecContext* c = AllocCodecContext();
    auto* pool = new CJPEGThreadPool(c);
    ASSERT_EQ(pool->Start(2), kCodecOk);
    pool->EndWork();
    for (int32_t i = 0; i < pool->WorkerCount(); ++i) EXPECT_FALSE(pool->Worker(i)->IsStarted());
    // A second end and the destructor wait for nothing.
    pool->EndWork();
    delete pool;
    FreeCodecContext(c);
    FreeRawBlock(c);
  }
  EXPECT_EQ(HandleCount(), handles);
}

TEST(WorkerPool, FailedStartLeavesNoWorkerToTouch) {
  CountingHeap heap;
  Seams seams(4);
  CodecContext* c = AllocCodecContext();
  {
    CJPEGThreadPool pool(c);
    // The array is the first allocation of Start; nothing runs without it.
    heap.FailAllocation(0);
    EXPECT_EQ(pool.Start(2), kCodecOutOfMemory);
    EXPECT_EQ(pool.WorkerCount(), 0);
  }
  FreeCodecContext(c);
  FreeRawBlock(c);
}

// The first scan's data stops half-way and the next scan's tables follow:
// they replace the first's while tasks of the first scan may still be
// queued, so those run first.
TEST(WorkerPool, QueuedTasksFinishBeforeTablesAreDerivedAgain) {
  const int32_t width = 64, height = 64;
  const Bytes whole = Encode(Photo(width, height), kFormatCode444);
  size_t sos = 0;
  while (sos + 1 < whole.size() && !(whole[sos] == 0xFF && whole[sos + 1] == 0xDA)) ++sos;
  const size_t data = sos + 2 + (static_cast<size_t>(whole[sos + 2]) << 8 | whole[sos + 3]);
  ASSERT_LT(data, whole.size());
  Bytes stream(whole.begin(), whole.begin() + static_cast<long>(data + (whole.size() - data) / 2));
  if (stream.back() == 0xFF) stream.pop_back();
  const Bytes dqt = {0xFF, 0xDB, 0x00, 0x43, 0x00};  // table 0, every entry 1
  stream.insert(stream.end(), dqt.begin(), dqt.end());
  stream.insert(stream.end(), 64, 1);
  // The first scan's header again, then no data.
  stream.insert(stream.end(), whole.begin() + static_cast<long>(sos), whole.begin() + static_cast<long>(data));
  const Bytes end = {0x00, 0x00, 0xFF, 0xD9};
  stream.insert(stream.end(), end.begin(), end.end());
  DriverDecode single(stream, width, height, false);
  ASSERT_EQ(single.Run(), kCodecOk);
  Seams seams(4);
  // No worker runs: every task waits for the caller's drain.
  FailWorkerCreateThread(0x3);
  DriverDecode threaded(stream, width, height, true);
  EXPECT_EQ(threaded.Run(), kCodecOk);
  EXPECT_TRUE(threaded.pixels() == single.pixels());
}

// Band buffers of one MCU row: each call's rows are written when it reports them.
TEST(WorkerPool, RowsAreWrittenWhenDecompressRowsReportsThem) {
  const int32_t width = 80, height = 64;
  const Bytes stream = Encode(Photo(width, height), kFormatCode420);
  DriverDecode single(stream, width, height, false, nullptr, 0, 16);
  ASSERT_EQ(single.Run(), kCodecOk);
  for (const uint32_t failed : {0x0u, 0x3u}) {
    Seams seams(4);
    FailWorkerCreateThread(failed);
    DriverDecode threaded(stream, width, height, true, nullptr, 0, 16);
    EXPECT_EQ(threaded.Run(&single.pixels()), kCodecOk);
    EXPECT_EQ(threaded.ReportedRows(), height);
  }
}

}  // namespace
