// The module's entry points: DllMain for the loader and the four exports of an
// in-process COM server (the only functions the module exports, see the .def
// file and the native export list).
#pragma once
#include <windows.h>

extern "C" {

// Keeps the module handle on DLL_PROCESS_ATTACH; always TRUE.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

// S_FALSE while a transform, an attribute store or a server lock is alive.
STDAPI DllCanUnloadNow(void);
// A new class object for the encoder's CLSID, queried for riid.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv);
// Writes the CLSID keys, the transform record and the type library.
STDAPI DllRegisterServer(void);
// Removes what DllRegisterServer wrote; always S_OK.
STDAPI DllUnregisterServer(void);

}  // extern "C"
