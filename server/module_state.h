// Module-wide state of the server: the module handle and the server lock,
// which shares ModuleObjectCount with the live objects.
#pragma once
#include <windows.h>

// The module handle DllMain kept (null until the module is attached).
extern HINSTANCE ModuleInstanceHandle;

// TRUE while a counted object or a server lock is alive.
BOOL IsModuleInUse();
// One more or one less server lock.
void LockModule();
void UnlockModule();
