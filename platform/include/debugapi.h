// Debugger output (native build only): written to stderr, or captured by a test
// (platform_test_seams.h).
#pragma once
#include <minwinbase.h>

extern "C" {
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
WINBASEAPI void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
WINBASEAPI BOOL WINAPI IsDebuggerPresent(void);
}
