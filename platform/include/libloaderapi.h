// Modules: loading by path, handles, file names and exported functions
// (native build only). A module handle is the module's load address, as on
// Windows; shared objects stand in for DLLs.
#pragma once
#include <minwinbase.h>

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

typedef INT_PTR(WINAPI *FARPROC)();

extern "C" {
// Loads the module (a path, or a name searched as the system loader does);
// null with ERROR_MOD_NOT_FOUND when it cannot be loaded.
WINBASEAPI HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
WINBASEAPI BOOL WINAPI FreeLibrary(HMODULE hLibModule);
WINBASEAPI FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The handle of a loaded module by name (null: the program itself).
WINBASEAPI HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// By name, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the module that
// holds the address lpModuleName.
WINBASEAPI BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE *phModule);
// The module's full path (null: the program's). A path that does not fit is
// cut to nSize - 1 characters and nSize returned, with ERROR_INSUFFICIENT_BUFFER.
WINBASEAPI DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
}
