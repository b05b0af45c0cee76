#include "decoder/worker_pool.h"

#include <cstring>
#include <new>

#include "codec/block_coder.h"  // kMarkerRST0
#include "codec/codec_heap.h"
#include "codec/encoder_driver.h"  // kRectLeft .. kRectBottom
#include "codec/kernels/derived_tables.h"
#include "decoder/bit_reader.h"
#include "decoder/block_decoder.h"
#include "decoder/decoder_driver.h"
#include "decoder/kernels/from_blocks_select.h"
#include "decoder/region_list.h"

namespace {

std::atomic<int> g_forcedProcessors{-1};
std::atomic<uint32_t> g_failedStarts{0};
std::atomic<int> g_startsSinceSeam{0};
std::atomic<HANDLE> g_workerGate{nullptr};

// The work area of an MCU cut by the rectangle: 32 rows of 128 bytes.
constexpr int32_t kWorkRows = 32;
constexpr int32_t kWorkRowBytes = 128;

// The seam's verdict on the next thread start.
bool ThreadStartFails() {
  const int index = g_startsSinceSeam.fetch_add(1);
  return index < 32 && (g_failedStarts.load() & (1u << index)) != 0;
}

CRITICAL_SECTION* NewSection() {
  auto* section = new (std::nothrow) CRITICAL_SECTION;
  if (section != nullptr) InitializeCriticalSection(section);
  return section;
}

void CloseEvent(HANDLE& event) {
  if (event == nullptr) return;
  ResetEvent(event);
  CloseHandle(event);
  event = nullptr;
}

// A coefficient buffer large enough for every MCU of a chunk.
int32_t TaskBufferBytes(const CodecContext* c) {
  const int64_t chunk = static_cast<int64_t>(c->MCUsPerChunk) * c->MCUCoefficients * 2;
  return chunk > c->MCURowCoefficientBytes ? static_cast<int32_t>(chunk) : c->MCURowCoefficientBytes;
}

}  // namespace

// --- Locks and events ---------------------------------------------------------

void EnterSectionLock(CRITICAL_SECTION* section) {
  if (section != nullptr) EnterCriticalSection(section);
}

void LeaveSectionLock(CRITICAL_SECTION* section) {
  if (section != nullptr) LeaveCriticalSection(section);
}

bool CEventHandle::Create(bool manualReset, bool signalled) {
  Close();
  handle_ = CreateEventW(nullptr, manualReset ? TRUE : FALSE, signalled ? TRUE : FALSE, nullptr);
  return handle_ != nullptr;
}

void CEventHandle::Close() { CloseEvent(handle_); }
bool CEventHandle::Set() { return handle_ != nullptr && SetEvent(handle_) != FALSE; }
bool CEventHandle::Reset() { return handle_ != nullptr && ResetEvent(handle_) != FALSE; }
bool CEventHandle::Wait() { return handle_ != nullptr && WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0; }

// --- Threads ------------------------------------------------------------------

cThread::cThread() { exitEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr); }

cThread::~cThread() {
  stop_.store(true);
  WaitForExit();
  CloseEvent(exitEvent_);
}

void cThread::Stop() {
  stop_.store(true);
  WaitForExit();
}

// Only a started thread ever sets the exit event. Once the procedure has
// returned, the thread handle is waited on too, so that no thread of ours is
// still running when the object (or the module) goes.
void cThread::WaitForExit() {
  if (thread_ != nullptr) {
    WaitForSingleObject(exitEvent_, INFINITE);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  if (startEvent_ != nullptr) {
    CloseHandle(startEvent_);
    startEvent_ = nullptr;
  }
}

int cThread::Start() {
  stop_.store(false);
  if (thread_ != nullptr) return 0;
  // Without an exit event nobody could wait for the thread.
  if (exitEvent_ == nullptr) return 0;
  // A thread started again after a stop must be waited for anew.
  ResetEvent(exitEvent_);
  procedure_ = &cThread::ThreadProc;
  startEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = nullptr;
  if (!ThreadStartFails()) thread = CreateThread(nullptr, 0, procedure_, this, 0, nullptr);
  if (thread == nullptr) {
    if (startEvent_ != nullptr) CloseHandle(startEvent_);
    startEvent_ = nullptr;
    return 0;
  }
  thread_ = thread;
  return 1;
}

void cThread::RunLoop() {
  while (!stop_.load()) Run();
}

DWORD WINAPI cThread::ThreadProc(LPVOID parameter) {
  cThread* self = static_cast<cThread*>(parameter);
  if (self->startEvent_ != nullptr) SetEvent(self->startEvent_);
  self->RunLoop();
  // The object may be gone as soon as the exit event is set.
  SetEvent(self->exitEvent_);
  return 1;
}

CodecStatus CJPEGThread::Run() {
  for (;;) {
    CTask* task = pool_->GetTask(false);
    if (task == nullptr) return kCodecOk;
    const HANDLE gate = g_workerGate.load();
    if (gate != nullptr) WaitForSingleObject(gate, INFINITE);
    const CodecStatus status = CJPEGThreadPool::RunTask(task, pool_, context_);
    if (status != kCodecOk) return status;
  }
}

// --- Tasks --------------------------------------------------------------------

CIDCTAndConvertTask::CIDCTAndConvertTask(const ChunkTaskValues& taskValues) : values(taskValues) {
  coefficients = static_cast<int16_t*>(CodecAllocZeroed(static_cast<size_t>(values.bufferBytes), 1));
}

CIDCTAndConvertTask::~CIDCTAndConvertTask() { CodecFree(coefficients); }

CodecStatus CIDCTAndConvertTask::Reset(const ChunkTaskValues& taskValues) {
  const int32_t oldBytes = values.bufferBytes;
  if (taskValues.bufferBytes != oldBytes || coefficients == nullptr) {
    // The buffer is zeroed anyway, so the resize needs no copy.
    auto* resized = static_cast<int16_t*>(CodecAllocZeroed(static_cast<size_t>(taskValues.bufferBytes), 1));
    if (resized == nullptr) return kCodecOutOfMemory;
    CodecFree(coefficients);
    coefficients = resized;
  } else if (dirtyBytes > 0) {
    std::memset(coefficients, 0, static_cast<size_t>(dirtyBytes < oldBytes ? dirtyBytes : oldBytes));
  }
  dirtyBytes = 0;
  values = taskValues;
  return kCodecOk;
}

CodecStatus CIDCTAndConvertTask::Execute(CodecContext* context) {
  const CodecStatus status = IDCTAndConvertRows(context, values.yOrigin, values.xOrigin, values.rect, values.rows,
                                                values.firstMCU, values.endMCU, coefficients);
  const int64_t cleared = static_cast<int64_t>(values.endMCU - values.firstMCU) * context->MCUCoefficients *
                          static_cast<int64_t>(sizeof(int16_t));
  if (dirtyBytes > cleared) {
    std::memset(reinterpret_cast<uint8_t*>(coefficients) + cleared, 0, static_cast<size_t>(dirtyBytes - cleared));
  }
  dirtyBytes = 0;
  return status;
}

CTaskFreeList::CTaskFreeList() { InitializeCriticalSection(&lock_); }

CTaskFreeList::~CTaskFreeList() {
  while (head_ != nullptr) {
    CTask* next = head_->next;
    delete head_;
    head_ = next;
  }
  DeleteCriticalSection(&lock_);
}

CIDCTAndConvertTask* CTaskFreeList::Acquire(const ChunkTaskValues& values) {
  {
    CSectionLock hold(&lock_);
    while (head_ != nullptr) {
      auto* task = static_cast<CIDCTAndConvertTask*>(head_);
      head_ = task->next;
      task->next = nullptr;
      if (task->Reset(values) == kCodecOk) return task;
      delete task;
    }
  }
  return new (std::nothrow) CIDCTAndConvertTask(values);
}

void CTaskFreeList::Release(CIDCTAndConvertTask* task) {
  CSectionLock hold(&lock_);
  task->next = head_;
  head_ = task;
}

int32_t CTaskFreeList::CachedCount() {
  CSectionLock hold(&lock_);
  int32_t count = 0;
  for (const CTask* task = head_; task != nullptr; task = task->next) ++count;
  return count;
}

// --- The pool -----------------------------------------------------------------

CJPEGThreadPool::CJPEGThreadPool(CodecContext* context) : owner_(context) {
  workEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  idleEvent_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  InitializeCriticalSection(&queueLock_);
  InitializeCriticalSection(&counterLock_);
}

CJPEGThreadPool::~CJPEGThreadPool() {
  SignalStop();
  {
    CSectionLock hold(&queueLock_);
    endFlag_ = 1;
    SetEvent(workEvent_);
  }
  // The workers finish what is queued before they end.
  DestroyWorkers(count_);
  {
    CSectionLock hold(&queueLock_);
    while (head_ != nullptr) {
      CTask* next = head_->next;
      delete head_;
      head_ = next;
    }
    tail_ = nullptr;
  }
  CloseEvent(idleEvent_);
  DeleteCriticalSection(&counterLock_);
  DeleteCriticalSection(&queueLock_);
  CloseEvent(workEvent_);
}

CodecStatus CJPEGThreadPool::Start(int32_t workers) {
  int32_t n = workers;
  if (n == 0) {
    const int processors = GetProcessorCount();
    n = processors > 1 ? processors - 1 : 1;
  }
  if (n < 0 || workers_ != nullptr || workEvent_ == nullptr || idleEvent_ == nullptr) return kCodecOutOfMemory;
  SetEvent(idleEvent_);
  outstanding_ = 0;
  workers_ = static_cast<CJPEGThread**>(CodecAllocZeroed(static_cast<size_t>(n), sizeof(CJPEGThread*)));
  if (workers_ == nullptr) return kCodecOutOfMemory;
  // Counted only once the array exists, so a failed start leaves none to touch.
  count_ = n;
  for (int32_t i = 0; i < n; ++i) {
    workers_[i] = new (std::nothrow) CJPEGThread(this, owner_);
    if (workers_[i] == nullptr) {
      DestroyWorkers(i);
      return kCodecOutOfMemory;
    }
    workers_[i]->Start();
  }
  return kCodecOk;
}

void CJPEGThreadPool::AddTask(CTask* task) {
  CSectionLock hold(&queueLock_);
  if (task != nullptr) {
    task->next = nullptr;
    if (tail_ != nullptr) {
      tail_->next = task;
    } else {
      head_ = task;
    }
    tail_ = task;
    CSectionLock count(&counterLock_);
    ++outstanding_;
    ResetEvent(idleEvent_);
  } else {
    endFlag_ = 1;
  }
  SetEvent(workEvent_);
}

CTask* CJPEGThreadPool::TakeHead() {
  CTask* task = head_;
  if (task == nullptr) {
    // Every worker that finds the end wakes the next one.
    if (endFlag_) SetEvent(workEvent_);
    return nullptr;
  }
  head_ = task->next;
  if (head_ == nullptr) tail_ = nullptr;
  task->next = nullptr;
  if (head_ != nullptr || endFlag_) SetEvent(workEvent_);
  return task;
}

CTask* CJPEGThreadPool::GetTask(bool noWait) {
  for (;;) {
    if (!noWait) WaitForSingleObject(workEvent_, INFINITE);
    CSectionLock hold(&queueLock_);
    CTask* task = TakeHead();
    if (task != nullptr || noWait || endFlag_) return task;
  }
}

CodecStatus CJPEGThreadPool::RunTask(CTask* task, CJPEGThreadPool* pool, CodecContext* context) {
  const CodecStatus status = task->Execute(context);
  if (status != kCodecOk) {
    SetFirstError(context, status);
    delete task;
    {
      CSectionLock hold(&pool->queueLock_);
      pool->endFlag_ = 1;
      SetEvent(pool->workEvent_);
    }
    pool->TaskDone();
    return status;
  }
  context->DecoderTaskFreeList->Release(static_cast<CIDCTAndConvertTask*>(task));
  pool->TaskDone();
  return kCodecOk;
}

void CJPEGThreadPool::TaskDone() {
  CSectionLock hold(&counterLock_);
  if (--outstanding_ == 0) SetEvent(idleEvent_);
}

int32_t CJPEGThreadPool::SignalStop() {
  for (int32_t i = 0; i < count_; ++i) {
    if (workers_[i] != nullptr) workers_[i]->RequestStop();
  }
  return count_;
}

void CJPEGThreadPool::Drain() {
  for (;;) {
    CTask* task;
    {
      CSectionLock hold(&queueLock_);
      task = TakeHead();
    }
    if (task == nullptr || RunTask(task, this, owner_) != kCodecOk) break;
  }
  for (int32_t i = 0; i < count_; ++i) {
    if (workers_[i] != nullptr) workers_[i]->Stop();
  }
}

void CJPEGThreadPool::EndWork() {
  // The stop flags go first, so a worker leaves its loop as soon as it sees the end.
  SignalStop();
  {
    CSectionLock hold(&queueLock_);
    endFlag_ = 1;
    SetEvent(workEvent_);
  }
  Drain();
}

void CJPEGThreadPool::WaitUntilIdle() {
  // Everything queued is run here too, so that a pool whose threads did not
  // start cannot leave a task behind.
  while (CTask* task = GetTask(true)) RunTask(task, this, owner_);
  WaitForSingleObject(idleEvent_, INFINITE);
}

void CJPEGThreadPool::DestroyWorkers(int32_t count) {
  for (int32_t i = 0; i < count && workers_ != nullptr; ++i) {
    if (workers_[i] == nullptr) continue;
    workers_[i]->RequestStop();
    delete workers_[i];
    workers_[i] = nullptr;
  }
  CodecFree(workers_);
  workers_ = nullptr;
  count_ = 0;
}

int GetProcessorCount() {
  const int forced = g_forcedProcessors.load();
  if (forced >= 0) return forced;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}

void ForceProcessorCount(int count) { g_forcedProcessors.store(count < 0 ? -1 : count); }

void FailWorkerCreateThread(uint32_t startMask) {
  g_startsSinceSeam.store(0);
  g_failedStarts.store(startMask);
}

void HoldWorkersOn(HANDLE event) { g_workerGate.store(event); }

// --- Decoder steps ------------------------------------------------------------

void DestroyDecoderThreads(CodecContext* context) {
  // The pool first: its workers still run queued tasks, which return to the
  // free list and report to the error lock and the region list.
  delete context->DecoderPool;
  context->DecoderPool = nullptr;
  delete context->DecoderTaskFreeList;
  context->DecoderTaskFreeList = nullptr;
  if (context->DecoderErrorLock != nullptr) {
    DeleteCriticalSection(context->DecoderErrorLock);
    delete context->DecoderErrorLock;
    context->DecoderErrorLock = nullptr;
  }
  delete context->DecoderRegionList;
  context->DecoderRegionList = nullptr;
}

CodecStatus StartDecoderThreads(CodecContext* context) {
  CodecContext* c = context;
  DestroyDecoderThreads(c);
  c->DecoderFirstError = 0;
  if ((c->CodecFlags2 & kFlag2DecoderThreads) == 0) return kCodecOk;
  const int processors = GetProcessorCount();
  if (processors < 2 || (c->CodecFlags & (kFlagProgressive | kFlagLossless)) != 0) return kCodecOk;
  c->DecoderTeardown = &DestroyDecoderThreads;
  c->DecoderPool = new (std::nothrow) CJPEGThreadPool(c);
  if (c->DecoderPool == nullptr) return kCodecOutOfMemory;
  const CodecStatus status = c->DecoderPool->Start(processors == 2 ? 1 : 2);
  if (status != kCodecOk) return status;
  c->DecoderTaskFreeList = new (std::nothrow) CTaskFreeList;
  if (c->DecoderTaskFreeList == nullptr) return kCodecOutOfMemory;
  c->DecoderErrorLock = NewSection();
  if (c->DecoderErrorLock == nullptr) return kCodecOutOfMemory;
  if (c->CodecFlags2 & kFlag2RegionList) {
    c->DecoderRegionList = new (std::nothrow) DecodedRegionList;
    if (c->DecoderRegionList == nullptr) return kCodecOutOfMemory;
  }
  return kCodecOk;
}

void EndDecoderWork(CodecContext* context) {
  if (context->DecoderPool != nullptr) context->DecoderPool->EndWork();
}

CodecStatus FinishQueuedTasks(CodecContext* context) {
  if (context->DecoderPool == nullptr) return kCodecOk;
  context->DecoderPool->WaitUntilIdle();
  return FirstError(context);
}

void SetFirstError(CodecContext* context, CodecStatus status) {
  CSectionLock hold(context->DecoderErrorLock);
  if (context->DecoderFirstError == 0) context->DecoderFirstError = status;
}

CodecStatus FirstError(CodecContext* context) {
  CSectionLock hold(context->DecoderErrorLock);
  return context->DecoderFirstError;
}

namespace {

// The MCUs from *position to the end of the chunk into buffer. With
// stopAtMarker, stops before a marker other than RSTn is read once it holds
// an MCU (*split then set): the marker may bring tables that the held MCUs
// must not meet.
CodecStatus DecodeChunkMCUs(CodecContext* context, int32_t* position, int16_t* buffer, bool stopAtMarker,
                            bool* split) {
  CodecContext* c = context;
  BitReader& r = c->Reader;
  const bool twelveBit = c->Precision == 12;
  const int32_t first = *position;
  int32_t m = first;
  *split = false;
  for (; m < c->MCUsPerChunk; ++m, buffer += c->MCUCoefficients) {
    if (SequentialDataEnded(c)) {
      c->DataEnded = 1;
      break;
    }
    // A restart marker brings no tables; any other marker (or one not in
    // view) may, so the held MCUs are queued before it is read.
    if (stopAtMarker && r.markerSeen && m > first &&
        !(r.readPointer < r.windowEnd && (*r.readPointer & 0xF8) == kMarkerRST0)) {
      *split = true;
      break;
    }
    CodecStatus status = ProcessRestartAndMarkers(c, m == 0 ? 1 : 0);
    if (status != kCodecOk) {
      *position = m;
      return RestartFailure(c, status, m, false);
    }
    if (c->DataEnded) break;
    c->PassStart = 0;
    int16_t* block = buffer;
    for (int32_t k = 0; k < c->ScanComponentCount; ++k) {
      const int32_t component = c->ScanComponentIndex[k];
      const SequentialBlockTables tables = SequentialBlockTablesOf(c, component);
      int32_t* predictor = &c->DCPredictors[component];
      for (int32_t b = 0; b < c->BlocksPerMCU[component]; ++b, block += 64) {
        status = DecodeSequentialBlock(c, block, predictor, tables, twelveBit);
        if (status != kCodecOk) {
          *position = m;
          return RestartFailure(c, status, m, true);
        }
      }
    }
  }
  *position = m;
  return kCodecOk;
}

}  // namespace

CodecStatus QueueIDCTAndConvertTask(CodecContext* context, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4],
                                    uint8_t* const* rows) {
  CodecContext* c = context;
  int32_t position = 0;
  if (c->PendingFillMCUs != 0) {
    position = c->ResumeMCU + c->PendingFillMCUs;
    int32_t rowDone = 0;
    const CodecStatus status = FillUndecodedMCURows(c, const_cast<uint8_t* const*>(rows), rect, &rowDone);
    if (status != kCodecOk) return status;
  }
  ChunkTaskValues values;
  values.yOrigin = yOrigin;
  values.xOrigin = xOrigin;
  std::memcpy(values.rect, rect, sizeof values.rect);
  std::memcpy(values.rows, rows, sizeof values.rows);
  values.bufferBytes = TaskBufferBytes(c);
  // One task per chunk, or more when a marker stands inside the chunk.
  bool split = position < c->MCUsPerChunk;
  while (split) {
    values.firstMCU = values.endMCU = position;
    CIDCTAndConvertTask* task = c->DecoderTaskFreeList->Acquire(values);
    if (task == nullptr) return kCodecOutOfMemory;
    if (task->coefficients == nullptr) {
      delete task;
      return kCodecOutOfMemory;
    }
    const CodecStatus status = DecodeChunkMCUs(c, &position, task->coefficients, true, &split);
    task->values.endMCU = position;
    // The MCU at position may be part decoded after a failure.
    const int64_t touched = static_cast<int64_t>(position - task->values.firstMCU + 1) * c->MCUCoefficients *
                            static_cast<int64_t>(sizeof(int16_t));
    task->dirtyBytes = static_cast<int32_t>(touched < values.bufferBytes ? touched : values.bufferBytes);
    // The MCUs decoded before a failure are written, as the serial decoder writes them.
    if (position > task->values.firstMCU) {
      c->DecoderPool->AddTask(task);
    } else {
      c->DecoderTaskFreeList->Release(task);
    }
    if (status != kCodecOk) return status;
  }
  return FirstError(c);
}

CodecStatus DecodeMCURowsToTask(CodecContext* context, int32_t* position, int16_t* buffer) {
  bool split = false;
  return DecodeChunkMCUs(context, position, buffer, false, &split);
}

CodecStatus IDCTAndConvertRows(CodecContext* context, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4],
                               uint8_t* const* rows, int32_t first, int32_t end, int16_t* buffer) {
  const CodecContext* c = context;
  const int32_t mode = BlockFormatMode(c);
  FromBlocksConverter converter = nullptr;
  SelectFromBlocksConverter(c, &converter, mode & kBlockFormat16BitConverter);
  if (converter != nullptr) {
    const int32_t blockBytes = BlockSampleBytes(c);
    // This call's own block and work areas: tasks on other threads never share them.
    alignas(32) uint8_t blocks[kBlockAreaBytes];
    alignas(32) uint8_t work[kWorkRows][kWorkRowBytes];
    uint8_t* workRows[kWorkRows];
    for (int32_t i = 0; i < kWorkRows; ++i) workRows[i] = work[i];
    for (int32_t i = first; i < end; ++i) {
      int16_t* coefficients = buffer + static_cast<ptrdiff_t>(i - first) * c->MCUCoefficients;
      if (!MCUIsWritten(c, rect, i)) {
        std::memset(coefficients, 0, sizeof(int16_t) * static_cast<size_t>(c->MCUCoefficients));
        continue;
      }
      uint8_t* out = blocks;
      for (int32_t k = 0; k < c->ScanComponentCount; ++k) {
        const int32_t component = c->ScanComponentIndex[k];
        const auto* quant =
            static_cast<const DerivedQuantTableDecoder*>(DerivedDecodeTable(c, kTableClassQuant, component));
        for (int32_t b = 0; b < c->BlocksPerMCU[component]; ++b, out += blockBytes, coefficients += 64) {
          InverseTransformBlock(c, coefficients, out, quant);
          ClearCoefficientBlock(coefficients);
        }
      }
      WriteMCUSamples(c, converter, mode, rect, rows, i, blocks, workRows);
    }
  } else if (end > first) {
    std::memset(buffer, 0, sizeof(int16_t) * static_cast<size_t>(end - first) * static_cast<size_t>(c->MCUCoefficients));
  }
  if (c->DecoderRegionList != nullptr) AddDecodedRegion(c->DecoderRegionList, yOrigin, xOrigin, rect);
  return kCodecOk;
}
