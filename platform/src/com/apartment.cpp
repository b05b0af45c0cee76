// COM start-up per thread: there is no marshalling here, so an apartment is only the count
// of initialisations and the threading model the first one chose.
#include <objbase.h>

namespace {

thread_local int initCount = 0;
thread_local DWORD initModel = 0;

}  // namespace

extern "C" HRESULT STDAPICALLTYPE CoInitializeEx(LPVOID, DWORD dwCoInit) {
  DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  if (initCount > 0) {
    if (model != initModel) return RPC_E_CHANGED_MODE;
    ++initCount;
    return S_FALSE;
  }
  initModel = model;
  initCount = 1;
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

extern "C" void STDAPICALLTYPE CoUninitialize(void) {
  if (initCount > 0) --initCount;
}
