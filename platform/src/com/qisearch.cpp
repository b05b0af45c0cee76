// Table-driven QueryInterface.
#include <shlwapi.h>

extern "C" HRESULT STDAPICALLTYPE QISearch(void *that, LPCQITAB pqit, REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (that == nullptr || pqit == nullptr) return E_NOINTERFACE;
  for (LPCQITAB entry = pqit; entry->piid != nullptr; ++entry) {
    if (IsEqualIID(*entry->piid, riid)) {
      *ppv = static_cast<BYTE *>(that) + entry->dwOffset;
      break;
    }
  }
  // Every interface of an object is also its IUnknown; the first entry stands for it.
  if (*ppv == nullptr && IsEqualIID(riid, IID_IUnknown) && pqit->piid != nullptr)
    *ppv = static_cast<BYTE *>(that) + pqit->dwOffset;
  if (*ppv == nullptr) return E_NOINTERFACE;
  static_cast<IUnknown *>(*ppv)->AddRef();
  return S_OK;
}
