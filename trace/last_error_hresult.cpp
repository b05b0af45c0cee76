#include "trace/last_error_hresult.h"

HRESULT HResultFromLastError() {
  DWORD error = GetLastError();
  if (static_cast<LONG>(error) <= 0) return static_cast<HRESULT>(error);
  return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}
