// Critical sections and sleep (native build only).
#pragma once
#include <minwinbase.h>

#define INFINITE 0xFFFFFFFF

extern "C" {
WINBASEAPI void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WINBASEAPI BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Under the layer's fake clock a sleep advances the clock instead of waiting.
WINBASEAPI void WINAPI Sleep(DWORD dwMilliseconds);
}
