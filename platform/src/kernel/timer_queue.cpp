// Timer queues: one thread per queue runs its timers' callbacks in due order,
// on the layer's clock (real, or the tests' fake clock).
#include "kernel_objects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TimerQueue;

struct Timer : kernel::KernelObject {
  WAITORTIMERCALLBACK callback = nullptr;
  PVOID parameter = nullptr;
  ULONGLONG due = 0;
  DWORD period = 0;
  bool running = false;
  bool deleted = false;
  TimerQueue *queue = nullptr;
  HANDLE handle = nullptr;
};

struct TimerQueue : kernel::KernelObject {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::shared_ptr<Timer>> timers;
  bool stopping = false;
  std::thread::id threadId;
  std::thread thread;

  void Run();
};

void TimerQueue::Run() {
  std::unique_lock<std::mutex> guard(lock);
  while (!stopping) {
    std::shared_ptr<Timer> next;
    for (const auto &t : timers)
      if (!next || t->due < next->due) next = t;
    ULONGLONG now = kernel::NowMs();
    if (next && next->due <= now) {
      next->running = true;
      guard.unlock();
      next->callback(next->parameter, TRUE);
      guard.lock();
      next->running = false;
      if (next->period != 0 && !next->deleted) {
        next->due = std::max(next->due + next->period, now + 1);
      } else {
        next->deleted = true;
        timers.erase(std::remove(timers.begin(), timers.end(), next), timers.end());
      }
      changed.notify_all();
      continue;
    }
    // The fake clock moves without telling anyone: look again soon.
    if (kernel::FakeClockActive()) changed.wait_for(guard, std::chrono::milliseconds(2));
    else if (next) changed.wait_for(guard, std::chrono::milliseconds(next->due - now));
    else changed.wait(guard);
  }
}

BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool WaitsForCallbacks(HANDLE completionEvent) { return completionEvent == INVALID_HANDLE_VALUE; }

std::mutex g_defaultLock;
HANDLE g_defaultQueue = nullptr;

std::shared_ptr<TimerQueue> QueueOf(HANDLE handle) {
  if (handle == nullptr) {
    std::lock_guard<std::mutex> guard(g_defaultLock);
    if (g_defaultQueue == nullptr) g_defaultQueue = CreateTimerQueue();
    handle = g_defaultQueue;
  }
  return kernel::LookupHandleAs<TimerQueue>(handle);
}

}  // namespace

extern "C" HANDLE WINAPI CreateTimerQueue(void) {
  auto queue = std::make_shared<TimerQueue>();
  std::lock_guard<std::mutex> guard(queue->lock);
  // The thread holds the queue until it ends, so a queue deleted without waiting stays valid for it.
  queue->thread = std::thread([queue] { queue->Run(); });
  queue->threadId = queue->thread.get_id();
  return kernel::AddHandle(queue);
}

extern "C" BOOL WINAPI CreateTimerQueueTimer(PHANDLE phNewTimer, HANDLE TimerQueue, WAITORTIMERCALLBACK Callback,
                                             PVOID Parameter, DWORD DueTime, DWORD Period, ULONG Flags) {
  if (phNewTimer == nullptr || Callback == nullptr) return FailBool(ERROR_INVALID_PARAMETER);
  auto queue = QueueOf(TimerQueue);
  if (!queue) return FailBool(ERROR_INVALID_HANDLE);
  auto timer = std::make_shared<Timer>();
  timer->callback = Callback;
  timer->parameter = Parameter;
  timer->period = (Flags & WT_EXECUTEONLYONCE) ? 0 : Period;
  timer->queue = queue.get();
  std::lock_guard<std::mutex> guard(queue->lock);
  if (queue->stopping) return FailBool(ERROR_INVALID_HANDLE);
  timer->due = kernel::NowMs() + DueTime;
  timer->handle = kernel::AddHandle(timer);
  *phNewTimer = timer->handle;
  queue->timers.push_back(timer);
  queue->changed.notify_all();
  return TRUE;
}

extern "C" BOOL WINAPI DeleteTimerQueueTimer(HANDLE TimerQueue, HANDLE Timer, HANDLE CompletionEvent) {
  auto queue = QueueOf(TimerQueue);
  auto timer = kernel::LookupHandleAs<::Timer>(Timer);
  if (!queue || !timer || timer->queue != queue.get()) return FailBool(ERROR_INVALID_PARAMETER);
  if (CompletionEvent != nullptr && CompletionEvent != INVALID_HANDLE_VALUE) return FailBool(ERROR_NOT_SUPPORTED);
  kernel::RemoveHandle(Timer);
  std::unique_lock<std::mutex> guard(queue->lock);
  timer->deleted = true;
  queue->timers.erase(std::remove(queue->timers.begin(), queue->timers.end(), timer), queue->timers.end());
  if (!timer->running) return TRUE;
  // A callback deleting its own timer cannot wait for itself.
  if (WaitsForCallbacks(CompletionEvent) && std::this_thread::get_id() != queue->threadId) {
    queue->changed.wait(guard, [&] { return !timer->running; });
    return TRUE;
  }
  return FailBool(ERROR_IO_PENDING);
}

extern "C" BOOL WINAPI DeleteTimerQueueEx(HANDLE TimerQueue, HANDLE CompletionEvent) {
  auto queue = kernel::LookupHandleAs<::TimerQueue>(TimerQueue);
  if (!queue) return FailBool(ERROR_INVALID_HANDLE);
  if (CompletionEvent != nullptr && CompletionEvent != INVALID_HANDLE_VALUE) return FailBool(ERROR_NOT_SUPPORTED);
  kernel::RemoveHandle(TimerQueue);
  std::vector<std::shared_ptr<Timer>> timers;
  bool ownThread = std::this_thread::get_id() == queue->threadId;
  bool pending;
  {
    std::unique_lock<std::mutex> guard(queue->lock);
    queue->stopping = true;
    timers.swap(queue->timers);
    for (const auto &t : timers) t->deleted = true;
    queue->changed.notify_all();
    if (WaitsForCallbacks(CompletionEvent) && !ownThread) {
      // The running callback's timer left the list; the thread clears it when done.
      for (const auto &t : timers) queue->changed.wait(guard, [&] { return !t->running; });
    }
    pending = std::any_of(timers.begin(), timers.end(), [](const std::shared_ptr<Timer> &t) { return t->running; });
  }
  // Timer handles of a deleted queue are gone with it.
  for (const auto &t : timers) kernel::RemoveHandle(t->handle);
  if (WaitsForCallbacks(CompletionEvent) && !ownThread) queue->thread.join();
  else queue->thread.detach();
  return pending ? FailBool(ERROR_IO_PENDING) : TRUE;
}

extern "C" BOOL WINAPI DeleteTimerQueue(HANDLE TimerQueue) { return DeleteTimerQueueEx(TimerQueue, nullptr); }
