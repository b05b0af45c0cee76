// Start-up and shut-down of the platform: counted, and checked against the API version
// that the caller was built for.
#include <mfapi.h>

#include <atomic>

namespace {

std::atomic<LONG> startupCount{0};

}  // namespace

extern "C" HRESULT STDAPICALLTYPE MFStartup(ULONG Version, DWORD) {
  if ((Version & 0xFFFF) != MF_API_VERSION) return MF_E_BAD_STARTUP_VERSION;
  ++startupCount;
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE MFShutdown(void) {
  LONG count = startupCount.load();
  while (count > 0 && !startupCount.compare_exchange_weak(count, count - 1)) {
  }
  return S_OK;
}
