// The thread's last error (native build only).
#pragma once
#include <minwinbase.h>

extern "C" {
WINBASEAPI DWORD WINAPI GetLastError(void);
WINBASEAPI void WINAPI SetLastError(DWORD dwErrCode);
}
