#include "server/class_factory.h"

#include "server/ids.h"
#include "server/module_state.h"
#include "transform/mf_enc_mjpeg.h"

const ClassFactoryEntry ClassFactoryTable[] = {
    {&CLSID_TMFEncMJPEG, &CMFEncMJPEG::CreateInstance},
};
const DWORD ClassFactoryTableCount = sizeof ClassFactoryTable / sizeof ClassFactoryTable[0];

namespace MediaFoundationSamples {

ClassFactory::ClassFactory(CreateInstanceFunction createFunction) : CreateFunction(createFunction) {}

STDMETHODIMP ClassFactory::QueryInterface(REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() { return InterlockedIncrement(&RefCount); }

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  LONG count = InterlockedDecrement(&RefCount);
  if (count == 0) delete this;
  return count;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown *outer, REFIID riid, void **ppv) {
  // COM rule for aggregation: the outer object may ask only for the inner
  // object's own IUnknown.
  if (outer != nullptr && !IsEqualIID(riid, IID_IUnknown)) {
    if (ppv != nullptr) *ppv = nullptr;
    return E_NOINTERFACE;
  }
  return CreateFunction(outer, riid, ppv);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}

}  // namespace MediaFoundationSamples
