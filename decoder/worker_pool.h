// The decoder's worker pool. The entropy-coded data must be read in order, so
// the calling thread Huffman-decodes each chunk of an MCU row into a task's
// coefficient buffer and queues the task; one or two worker threads (and the
// caller, when it drains the queue) run the inverse DCT and the colour
// conversion of queued tasks in any order. Finished tasks are kept on a free
// list for later chunks; the first error of any task stops the decoding.
//
// The objects hang off the CodecContext (DecoderPool, DecoderTaskFreeList,
// DecoderErrorLock, DecoderFirstError, DecoderRegionList); StartDecoderThreads
// creates them and installs their teardown as the context's DecoderTeardown,
// which FreeCodecContext runs before it frees anything a task reads.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "codec/codec_context.h"

// --- Locks and events ---------------------------------------------------------

void EnterSectionLock(CRITICAL_SECTION* section);  // null is ignored
void LeaveSectionLock(CRITICAL_SECTION* section);  // null is ignored

// Holds a critical section that may be null for its scope.
class CSectionLock {
 public:
  explicit CSectionLock(CRITICAL_SECTION* section) : section_(section) { EnterSectionLock(section_); }
  ~CSectionLock() { LeaveSectionLock(section_); }
  CSectionLock(const CSectionLock&) = delete;
  CSectionLock& operator=(const CSectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

// One event handle (library surface; the pool keeps plain handles).
class CEventHandle {
 public:
  CEventHandle() = default;
  ~CEventHandle() { Close(); }
  CEventHandle(const CEventHandle&) = delete;
  CEventHandle& operator=(const CEventHandle&) = delete;
  bool Create(bool manualReset, bool signalled);
  void Close();  // resets, then closes
  bool Set();    // false without a handle or when the call fails
  bool Reset();
  bool Wait();   // without time limit
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// --- Threads ------------------------------------------------------------------

// A thread that runs Run() in rounds until asked to stop. The creator keeps
// the handle CreateThread returns; the thread never writes it.
class cThread {
 public:
  cThread();
  virtual ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  // Stops and waits for a started thread; a thread that never started is not
  // waited for.
  virtual void Stop();
  // One round of the thread's work.
  virtual CodecStatus Run() = 0;

  // 1 when a thread was created; 0 when one runs already or CreateThread failed.
  int Start();
  void RequestStop() { stop_.store(true); }
  bool IsStarted() const { return thread_ != nullptr; }
  // The rounds of the thread procedure, until the stop flag is set.
  void RunLoop();

 private:
  static DWORD WINAPI ThreadProc(LPVOID parameter);
  void WaitForExit();

  LPTHREAD_START_ROUTINE procedure_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE startEvent_ = nullptr;  // auto-reset; set by the thread when it runs
  HANDLE exitEvent_ = nullptr;   // manual-reset; set when the procedure ends
  std::atomic<bool> stop_{false};
};

class CJPEGThreadPool;

class CJPEGThread : public cThread {
 public:
  CJPEGThread(CJPEGThreadPool* pool, CodecContext* context) : pool_(pool), context_(context) {}
  // The thread is stopped before this part of the object goes: it runs Run.
  ~CJPEGThread() override { cThread::Stop(); }
  // Takes and runs tasks until the end of the work (0) or a task's error.
  CodecStatus Run() override;

 private:
  CJPEGThreadPool* pool_;
  CodecContext* context_;
};

// --- Tasks --------------------------------------------------------------------

class CTask {
 public:
  CTask() = default;
  virtual ~CTask() = default;
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;
  virtual CodecStatus Execute(CodecContext* context) = 0;

  CTask* next = nullptr;  // in the queue or in the free list
};

// What a chunk task holds besides its coefficients.
struct ChunkTaskValues {
  int32_t yOrigin;       // top row of the MCU row
  int32_t xOrigin;       // the chunk's left column
  int32_t rect[4];       // the part to write, relative to the origins
  uint8_t* rows[32];     // entry r: the rect's left column in row rect top + r
  int32_t firstMCU;      // MCUs first .. end - 1 of the chunk are in the buffer
  int32_t endMCU;
  int32_t bufferBytes;
};

// The inverse DCT and colour conversion of one chunk of an MCU row. MCU i of
// the chunk lies at (i - first) x MCUCoefficients in the buffer.
class CIDCTAndConvertTask : public CTask {
 public:
  // The buffer is zeroed; null when it could not be allocated.
  explicit CIDCTAndConvertTask(const ChunkTaskValues& values);
  ~CIDCTAndConvertTask() override;
  // Refills a recycled task: a buffer of another size is reallocated (-1 on
  // failure, the old one kept), and the buffer is zeroed. 0 on success.
  CodecStatus Reset(const ChunkTaskValues& values);
  // Converts the MCUs and zeroes the buffer again, on the worker: the
  // caller, whose Huffman decoding bounds the pool, then finds it clean.
  CodecStatus Execute(CodecContext* context) override;

  ChunkTaskValues values;
  int16_t* coefficients = nullptr;
  // Bytes at the buffer's start that may hold coefficients, set by the
  // decoding thread (the MCUs decoded, and one that failed part way); a
  // recycled task that never ran is cleared by Reset.
  int32_t dirtyBytes = 0;
};

class CTaskFreeList {
 public:
  CTaskFreeList();
  ~CTaskFreeList();  // deletes every cached task
  CTaskFreeList(const CTaskFreeList&) = delete;
  CTaskFreeList& operator=(const CTaskFreeList&) = delete;
  // A cached task refilled as Reset does (one whose buffer cannot be resized
  // is deleted and the next one tried), or a new task; null without memory.
  CIDCTAndConvertTask* Acquire(const ChunkTaskValues& values);
  void Release(CIDCTAndConvertTask* task);
  int32_t CachedCount();

 private:
  CRITICAL_SECTION lock_;
  CTask* head_ = nullptr;
};

// --- The pool -----------------------------------------------------------------

class CJPEGThreadPool {
 public:
  explicit CJPEGThreadPool(CodecContext* context);
  ~CJPEGThreadPool();
  CJPEGThreadPool(const CJPEGThreadPool&) = delete;
  CJPEGThreadPool& operator=(const CJPEGThreadPool&) = delete;

  // Creates the workers (0 = one fewer than the processors, at least 1) and
  // starts their threads; a worker whose thread could not be created stays
  // without one. -1 when the array or a worker cannot be allocated (the pool
  // then holds no worker).
  CodecStatus Start(int32_t workers);
  // Queues a task, or with null marks the end of the work.
  void AddTask(CTask* task);
  // The next task. Without noWait, waits for one and answers null at the end
  // of the work; with it, answers null whenever the queue is empty.
  CTask* GetTask(bool noWait);
  // Executes the task; a finished one goes to the free list, a failed one is
  // deleted after its status became the first error and the end was marked.
  static CodecStatus RunTask(CTask* task, CJPEGThreadPool* pool, CodecContext* context);
  void TaskDone();
  // Sets every worker's stop flag; returns the worker count.
  int32_t SignalStop();
  // The caller runs what is queued until a task fails, then stops every worker.
  void Drain();
  // The end of the work: stop flags, end mark, Drain. No worker thread remains.
  void EndWork();
  // The caller runs every queued task, then waits until none is running.
  void WaitUntilIdle();
  void DestroyWorkers(int32_t count);

  int32_t WorkerCount() const { return count_; }
  CJPEGThread* Worker(int32_t i) const { return workers_ != nullptr && i < count_ ? workers_[i] : nullptr; }

 private:
  CTask* TakeHead();  // under the queue lock; sets the work event as the rules say

  CodecContext* owner_;
  CJPEGThread** workers_ = nullptr;
  int32_t count_ = 0;
  CTask* head_ = nullptr;
  CTask* tail_ = nullptr;
  HANDLE workEvent_ = nullptr;  // auto-reset
  int32_t endFlag_ = 0;
  CRITICAL_SECTION queueLock_;    // head, tail, end flag
  CRITICAL_SECTION counterLock_;  // outstanding count, idle event
  HANDLE idleEvent_ = nullptr;    // manual-reset, set while nothing is outstanding
  int32_t outstanding_ = 0;
};

// dwNumberOfProcessors of GetSystemInfo, or the forced count.
int GetProcessorCount();
// Test seam (both builds): GetProcessorCount answers `count` until called with
// a negative value.
void ForceProcessorCount(int count);
// Test seam: bit i set makes the i-th cThread::Start from now on (counting
// from 0) fail as a failing CreateThread does; 0 lets every start through.
void FailWorkerCreateThread(uint32_t startMask);
// Test seam: while an event is given, a worker thread waits for it before
// each task it runs (the draining caller does not); null lifts it.
void HoldWorkersOn(HANDLE event);

// --- Decoder steps ------------------------------------------------------------

// The decoder start step's objects: with CodecFlags2 0x4000, at least two
// processors and neither a progressive nor a lossless image, the pool (one
// worker on two processors, two on more), the free list, the error lock and,
// with CodecFlags2 0x1000, the region list. -1 when one cannot be made; what
// was made stays for the teardown. Objects of an earlier image go first.
CodecStatus StartDecoderThreads(CodecContext* context);
// The context's teardown of those objects, in order: pool, free list, error
// lock, region list; each field cleared. Safe to call again.
void DestroyDecoderThreads(CodecContext* context);
// The end of the work when a pool exists (no worker thread remains).
void EndDecoderWork(CodecContext* context);
// Every queued task finished, when a pool exists; DecoderFirstError.
CodecStatus FinishQueuedTasks(CodecContext* context);

// DecoderFirstError := status when it is 0, under DecoderErrorLock when that exists.
void SetFirstError(CodecContext* context, CodecStatus status);
CodecStatus FirstError(CodecContext* context);

// In place of DecodeMCURowBaseline when a pool exists: decodes the chunk's
// MCUs into a task and queues it; then answers DecoderFirstError.
CodecStatus QueueIDCTAndConvertTask(CodecContext* context, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4],
                                    uint8_t* const* rows);
// Huffman-decodes MCUs from *position to the end of the chunk into buffer;
// *position is the position reached, also on failure.
CodecStatus DecodeMCURowsToTask(CodecContext* context, int32_t* position, int16_t* buffer);
// The inverse DCT and conversion of MCUs first .. end - 1; writes no field of
// the context, and leaves those MCUs of the buffer zeroed (each block once it
// is transformed, while it is in the cache). Always 0.
CodecStatus IDCTAndConvertRows(CodecContext* context, int32_t yOrigin, int32_t xOrigin, const int32_t rect[4],
                               uint8_t* const* rows, int32_t first, int32_t end, int16_t* buffer);
