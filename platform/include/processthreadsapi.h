// Process and thread identity, and threads (native build only).
#pragma once
#include <minwinbase.h>

typedef DWORD(WINAPI *PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000

extern "C" {
// Starts a thread running lpStartAddress(lpParameter) at once; the handle is
// signalled when the procedure has returned. CREATE_SUSPENDED is refused
// (ERROR_NOT_SUPPORTED); the stack size is the system's.
WINBASEAPI HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                      LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                      DWORD dwCreationFlags, LPDWORD lpThreadId);
// A pseudo handle ((HANDLE)-1) that needs no closing, as on Windows.
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void);
WINBASEAPI DWORD WINAPI GetCurrentProcessId(void);
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
// The number of open kernel handles of the process (files, mappings, timer queues, timers,
// threads and events).
WINBASEAPI BOOL WINAPI GetProcessHandleCount(HANDLE hProcess, PDWORD pdwHandleCount);
}
