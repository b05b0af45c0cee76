// The performance counter (native build only): 10 MHz, as on current Windows.
#pragma once
#include <minwinbase.h>

extern "C" {
WINBASEAPI BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount);
WINBASEAPI BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency);
}
