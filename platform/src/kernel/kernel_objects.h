// The handle table of the native kernel layer: every kernel handle names a
// reference-counted object; handle values are never reused.
#pragma once
#include <windows.h>

#include <memory>

namespace kernel {

struct KernelObject {
  virtual ~KernelObject() = default;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Drops the handle; the object goes when its last reference does.
bool RemoveHandle(HANDLE handle);
DWORD HandleCount();

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Win32 error for an errno value of a file system call.
DWORD ErrorFromErrno(int error);

// The clock the layer's time functions and timer queues run on, in milliseconds.
ULONGLONG NowMs();
bool FakeClockActive();

}  // namespace kernel
