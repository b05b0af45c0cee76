// CMFEncMJPEG as a COM object: creation, destruction, reference counting and
// interface lookup.
#include <new>

#include "transform/mf_enc_mjpeg.h"

HRESULT CMFEncMJPEG::CreateInstance(IUnknown *outer, REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  CMFEncMJPEG *object = new (std::nothrow) CMFEncMJPEG();
  if (object == nullptr) return E_OUTOFMEMORY;
  // The query's reference is the caller's; the creation reference goes, so a
  // failed query frees the object.
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

CMFEncMJPEG::CMFEncMJPEG() {
  // Without a store the transform still works, at 4:4:4 sampling.
  CreateAttributeStore();
}

HRESULT CMFEncMJPEG::CreateAttributeStore() {
  if (AttributeStore != nullptr) return S_OK;
  MyAttributes *store = nullptr;
  HRESULT hr = MyAttributes::CreateInstance(&store);
  if (FAILED(hr)) return hr;
  AttributeStore = store;
  store->SetCallback(this);
  // The unlock delivers one notification, which adopts the mode written.
  store->LockStore();
  store->SetUINT32(MJPEGSamplingAttribute, SamplingMode);
  store->UnlockStore();
  return S_OK;
}

CMFEncMJPEG::~CMFEncMJPEG() {
  // First make sure no notification is running or can start on this object.
  if (AttributeStore != nullptr) {
    AttributeStore->SetCallback(nullptr);
    AttributeStore->Release();
    AttributeStore = nullptr;
  }
  if (InputType != nullptr) InputType->Release();
  if (OutputType != nullptr) OutputType->Release();
  if (PendingSample != nullptr) PendingSample->Release();
  FreeAMType(InputAMType);
  FreeAMType(OutputAMType);
}

void CMFEncMJPEG::FreeAMType(CMediaType *&record) {
  delete record;  // the record's destructor frees its format block
  record = nullptr;
}

STDMETHODIMP CMFEncMJPEG::QueryInterface(REFIID riid, void **ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMFTransform)) {
    *ppv = static_cast<IMFTransform *>(this);
  } else if (IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_ITMFEncMJPEG)) {
    *ppv = static_cast<ITMFEncMJPEG *>(this);
  } else if (IsEqualIID(riid, IID_ICodecAPI)) {
    *ppv = static_cast<ICodecAPI *>(this);
  } else {
    // The attribute callback is internal and not exposed.
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CMFEncMJPEG::AddRef() { return InterlockedIncrement(&RefCount); }

STDMETHODIMP_(ULONG) CMFEncMJPEG::Release() {
  LONG count = InterlockedDecrement(&RefCount);
  if (count == 0) delete this;
  return count;
}
