// Process and thread identity (native build only).
#pragma once
#include <minwinbase.h>

extern "C" {
// A pseudo handle ((HANDLE)-1) that needs no closing, as on Windows.
WINBASEAPI HANDLE WINAPI GetCurrentProcess(void);
WINBASEAPI DWORD WINAPI GetCurrentProcessId(void);
WINBASEAPI DWORD WINAPI GetCurrentThreadId(void);
// The number of open kernel handles of the process (files, mappings, timer queues and timers).
WINBASEAPI BOOL WINAPI GetProcessHandleCount(HANDLE hProcess, PDWORD pdwHandleCount);
}
