// Waitable kernel objects: events and threads. Each is a KernelObject of the
// handle table with a signalled state; a wait blocks on the object's own
// condition variable, so closing the handle while another thread waits or
// signals is safe (each call holds a reference to the object).
#include "kernel_objects.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>

#include <cerrno>

namespace kernel {
namespace {

struct WaitableObject : KernelObject {
  WaitableObject(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}

  void Set() {
    std::lock_guard<std::mutex> hold(lock_);
    signalled_ = true;
    if (manualReset_) {
      changed_.notify_all();
    } else {
      changed_.notify_one();
    }
  }
  void Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    signalled_ = false;
  }
  // True when the object was signalled within the time; an auto-reset object
  // is unsignalled again by the wait that saw it.
  bool Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> hold(lock_);
    const auto ready = [this] { return signalled_; };
    if (milliseconds == INFINITE) {
      changed_.wait(hold, ready);
    } else if (!changed_.wait_for(hold, std::chrono::milliseconds(milliseconds), ready)) {
      return false;
    }
    if (!manualReset_) signalled_ = false;
    return true;
  }

 private:
  const bool manualReset_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool signalled_;
};

struct EventObject : WaitableObject {
  using WaitableObject::WaitableObject;
};

// Signalled once the thread's procedure has returned, as a Windows thread.
struct ThreadObject : WaitableObject {
  ThreadObject() : WaitableObject(true, false) {}
};

std::shared_ptr<EventObject> EventOf(HANDLE handle) {
  std::shared_ptr<EventObject> event = LookupHandleAs<EventObject>(handle);
  if (event == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return event;
}

}  // namespace
}  // namespace kernel

extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  if (lpName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto event = std::make_shared<kernel::EventObject>(bManualReset != FALSE, bInitialState != FALSE);
  SetLastError(ERROR_SUCCESS);
  return kernel::AddHandle(std::move(event));
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) {
  const auto event = kernel::EventOf(hEvent);
  if (event == nullptr) return FALSE;
  event->Set();
  return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) {
  const auto event = kernel::EventOf(hEvent);
  if (event == nullptr) return FALSE;
  event->Reset();
  return TRUE;
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  const auto object = kernel::LookupHandleAs<kernel::WaitableObject>(hHandle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

namespace kernel {
namespace {

// What a new thread runs. The thread holds its object until it has signalled
// it, whoever closes the handle first.
struct ThreadStart {
  std::shared_ptr<ThreadObject> thread;
  LPTHREAD_START_ROUTINE procedure = nullptr;
  LPVOID parameter = nullptr;
  std::mutex lock;
  std::condition_variable known;
  DWORD id = 0;
};

void* RunThread(void* argument) {
  // The creator handed over a reference of its own to the start record.
  auto* handed = static_cast<std::shared_ptr<ThreadStart>*>(argument);
  const std::shared_ptr<ThreadStart> start = std::move(*handed);
  delete handed;
  {
    std::lock_guard<std::mutex> hold(start->lock);
    start->id = GetCurrentThreadId();
    start->known.notify_all();
  }
  start->procedure(start->parameter);
  start->thread->Set();
  return nullptr;
}

}  // namespace
}  // namespace kernel

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress,
                                      LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (lpStartAddress == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if ((dwCreationFlags & ~static_cast<DWORD>(STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::shared_ptr<kernel::ThreadStart> start(new (std::nothrow) kernel::ThreadStart);
  std::shared_ptr<kernel::ThreadObject> thread(new (std::nothrow) kernel::ThreadObject);
  auto* handed = new (std::nothrow) std::shared_ptr<kernel::ThreadStart>(start);
  if (start == nullptr || thread == nullptr || handed == nullptr) {
    delete handed;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  start->thread = thread;
  start->procedure = lpStartAddress;
  start->parameter = lpParameter;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // Detached: Windows has no join, only the wait on the handle.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t id;
  const int error = pthread_create(&id, &attributes, &kernel::RunThread, handed);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete handed;
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : kernel::ErrorFromErrno(error));
    return nullptr;
  }
  const HANDLE handle = kernel::AddHandle(std::move(thread));
  if (lpThreadId != nullptr) {
    std::unique_lock<std::mutex> hold(start->lock);
    start->known.wait(hold, [&start] { return start->id != 0; });
    *lpThreadId = start->id;
  }
  SetLastError(ERROR_SUCCESS);
  return handle;
}
