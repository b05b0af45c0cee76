// Closing kernel handles (native build only).
#pragma once
#include <minwinbase.h>

extern "C" {
WINBASEAPI BOOL WINAPI CloseHandle(HANDLE hObject);
}
