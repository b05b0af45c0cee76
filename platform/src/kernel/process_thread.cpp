// Process and thread identity, the last error and the handle count.
#include "kernel_objects.h"

#include <sys/syscall.h>
#include <unistd.h>

static thread_local DWORD t_lastError = 0;
static thread_local DWORD t_threadId = 0;

extern "C" DWORD WINAPI GetLastError(void) { return t_lastError; }
extern "C" void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }

extern "C" HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
extern "C" DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

// The kernel's thread id: unique among live threads and never 0, like a Windows one.
extern "C" DWORD WINAPI GetCurrentThreadId(void) {
  if (t_threadId == 0) t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return t_threadId;
}

extern "C" BOOL WINAPI GetProcessHandleCount(HANDLE hProcess, PDWORD pdwHandleCount) {
  if (hProcess != GetCurrentProcess() || pdwHandleCount == nullptr) {
    SetLastError(hProcess != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_NOACCESS);
    return FALSE;
  }
  *pdwHandleCount = kernel::HandleCount();
  return TRUE;
}
