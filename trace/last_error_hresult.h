// The thread's last Win32 error as an HRESULT; call it before anything else can change that error.
#pragma once
#include <windows.h>

// A positive code c gives 0x80070000 | (c & 0xFFFF); 0 (S_OK) and codes with the top bit set stay as they are.
HRESULT HResultFromLastError();
