// Names for status codes and Winsock errors in trace messages. Results point
// into static buffers of the module, valid until the next call; no lock.
#pragma once
#include <windows.h>

struct CodeName {
  DWORD code;
  const char *text;
};

// The row of `code` in a table sorted by ascending code, or null.
const CodeName *FindCodeName(DWORD code, const CodeName *table, int rows);

// Winsock errors 10000-11999 as HRESULTs, the raster codes 0x8005F000-0x8005FFFF,
// else the status-code table, else "0x%08X".
const char *ErrorName(HRESULT code);
// The Winsock table's text for the number's low 16 bits, else "Unknown Winsock error (...)".
const char *WinsockErrorName(int error);
