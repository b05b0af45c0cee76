// Modules (native build only). A module handle is the base address of the module's image,
// as on Windows; here any address inside a module names it as well (GetModuleFileNameA,
// GetProcAddress), which is how a shared object that knows no name of its own finds its
// handle. Shared objects are loaded with the system's dynamic loader.
#pragma once
#include <minwinbase.h>

typedef INT_PTR(WINAPI *FARPROC)();

extern "C" {
// The module's full path; a null module is the process's executable. A path that does not
// fit is cut to nSize - 1 characters and NUL-terminated, the result is nSize and the last
// error ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown handle.
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// A null name is the process's executable.
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
}
