// Kernel functions of the stand-in layer (native build only), one header per
// API set as the SDK splits them; add a new set as its own header here.
#pragma once
#include <winnt.h>
#include <windef.h>
#include <winerror.h>
#include <minwinbase.h>
#include <interlockedapi.h>
#include <errhandlingapi.h>
#include <handleapi.h>
#include <synchapi.h>
#include <processthreadsapi.h>
#include <heapapi.h>
#include <sysinfoapi.h>
#include <profileapi.h>
#include <debugapi.h>
#include <fileapi.h>
#include <memoryapi.h>
#include <threadpoollegacyapiset.h>
#include <stringapiset.h>
#include <libloaderapi.h>

// CreateFileW: the file goes when the last handle to it closes; until then
// other opens must share delete, and after this handle closes none succeeds.
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

extern "C" {
// nNumber x nNumerator / nDenominator through a 64-bit product, rounded to the
// nearest integer (halves away from zero); -1 for a zero divisor or a result
// beyond +/-2147483647.
WINBASEAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
// Nonzero unless every byte of [lp, lp + ucb) can be read; 0 for ucb 0. A
// null lp with a nonzero ucb is not readable.
WINBASEAPI BOOL WINAPI IsBadReadPtr(const void* lp, UINT_PTR ucb);
}
