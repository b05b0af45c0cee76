#include "transform/attributes.h"

#include <mfapi.h>
#include <shlwapi.h>

#include <new>

#include "baseclasses/com_base.h"
#include "server/ids.h"

HRESULT MyAttributes::CreateInstance(MyAttributes **store) {
  if (store == nullptr) return E_POINTER;
  *store = nullptr;
  MyAttributes *made = new (std::nothrow) MyAttributes();
  if (made == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = made->EnsureInnerStore();
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *store = made;
  return S_OK;
}

// A host may keep the store after the transform is gone, and the store's code
// lives in the module, so live stores hold the module too.
MyAttributes::MyAttributes() { InterlockedIncrement(&ModuleObjectCount); }

MyAttributes::~MyAttributes() {
  if (InnerStore != nullptr) InnerStore->Release();
  InterlockedDecrement(&ModuleObjectCount);
}

HRESULT MyAttributes::EnsureInnerStore() {
  if (InnerStore != nullptr) return S_OK;
  return MFCreateAttributes(&InnerStore, 1);
}

STDMETHODIMP MyAttributes::QueryInterface(REFIID riid, void **ppv) {
  static const QITAB interfaces[] = {
      {&IID_IMFAttributes, 0},
      {nullptr, 0},
  };
  return QISearch(this, interfaces, riid, ppv);
}

STDMETHODIMP_(ULONG) MyAttributes::AddRef() { return InterlockedIncrement(&RefCount); }

STDMETHODIMP_(ULONG) MyAttributes::Release() {
  LONG count = InterlockedDecrement(&RefCount);
  if (count == 0) delete this;
  return count;
}

void MyAttributes::SetCallback(MyAttributesCallback *callback) {
  // Taking NotifyLock first waits for a notification in flight.
  NotifyLock.Lock();
  StoreLock.Lock();
  Callback = callback;
  StoreLock.Unlock();
  NotifyLock.Unlock();
}

void MyAttributes::MarkChanged() {
  StoreLock.Lock();
  Changed = TRUE;
  StoreLock.Unlock();
}

void MyAttributes::ClearChanged() {
  StoreLock.Lock();
  Changed = FALSE;
  StoreLock.Unlock();
}

STDMETHODIMP MyAttributes::LockStore() {
  StoreLock.Lock();
  if (LockDepth++ == 0) LockOwner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  return S_OK;
}

STDMETHODIMP MyAttributes::UnlockStore() {
  // Only the owner sees its own id here; for every other thread the lock is
  // not theirs to leave.
  if (LockOwner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return E_UNEXPECTED;
  bool notify = false;
  if (--LockDepth == 0) {
    LockOwner.store(0, std::memory_order_relaxed);
    notify = Changed && Callback != nullptr;
  }
  StoreLock.Unlock();
  if (!notify) return S_OK;

  // The callback takes its own lock and then StoreLock, so it runs with the
  // store unlocked. The callback is read again under NotifyLock, which a
  // clearing SetCallback also takes: a transform being destroyed either is
  // seen as gone here or waits until this call has returned.
  NotifyLock.Lock();
  StoreLock.Lock();
  MyAttributesCallback *callback = Callback;
  StoreLock.Unlock();
  if (callback != nullptr) callback->OnAttributesChanged();
  NotifyLock.Unlock();
  return S_OK;
}

// The set operations: the store's lock around the forward, the store marked
// changed whatever the inner store answered.
#define MY_ATTRIBUTES_SET(call)  \
  LockStore();                   \
  HRESULT hr = InnerStore->call; \
  Changed = TRUE;                \
  UnlockStore();                 \
  return hr

STDMETHODIMP MyAttributes::SetItem(REFGUID key, REFPROPVARIANT value) { MY_ATTRIBUTES_SET(SetItem(key, value)); }
STDMETHODIMP MyAttributes::SetUINT32(REFGUID key, UINT32 value) { MY_ATTRIBUTES_SET(SetUINT32(key, value)); }
STDMETHODIMP MyAttributes::SetUINT64(REFGUID key, UINT64 value) { MY_ATTRIBUTES_SET(SetUINT64(key, value)); }
STDMETHODIMP MyAttributes::SetDouble(REFGUID key, double value) { MY_ATTRIBUTES_SET(SetDouble(key, value)); }
STDMETHODIMP MyAttributes::SetGUID(REFGUID key, REFGUID value) { MY_ATTRIBUTES_SET(SetGUID(key, value)); }
STDMETHODIMP MyAttributes::SetString(REFGUID key, LPCWSTR value) { MY_ATTRIBUTES_SET(SetString(key, value)); }
STDMETHODIMP MyAttributes::SetBlob(REFGUID key, const UINT8 *buffer, UINT32 size) {
  MY_ATTRIBUTES_SET(SetBlob(key, buffer, size));
}
STDMETHODIMP MyAttributes::SetUnknown(REFGUID key, IUnknown *value) { MY_ATTRIBUTES_SET(SetUnknown(key, value)); }
#undef MY_ATTRIBUTES_SET

// Everything else is forwarded unchanged, without the store's lock: the inner
// store is thread-safe on its own, and none of these marks the store changed.
STDMETHODIMP MyAttributes::GetItem(REFGUID key, PROPVARIANT *value) { return InnerStore->GetItem(key, value); }
STDMETHODIMP MyAttributes::GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE *type) {
  return InnerStore->GetItemType(key, type);
}
STDMETHODIMP MyAttributes::CompareItem(REFGUID key, REFPROPVARIANT value, BOOL *result) {
  return InnerStore->CompareItem(key, value, result);
}
STDMETHODIMP MyAttributes::Compare(IMFAttributes *theirs, MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL *result) {
  return InnerStore->Compare(theirs, matchType, result);
}
STDMETHODIMP MyAttributes::GetUINT32(REFGUID key, UINT32 *value) { return InnerStore->GetUINT32(key, value); }
STDMETHODIMP MyAttributes::GetUINT64(REFGUID key, UINT64 *value) { return InnerStore->GetUINT64(key, value); }
STDMETHODIMP MyAttributes::GetDouble(REFGUID key, double *value) { return InnerStore->GetDouble(key, value); }
STDMETHODIMP MyAttributes::GetGUID(REFGUID key, GUID *value) { return InnerStore->GetGUID(key, value); }
STDMETHODIMP MyAttributes::GetStringLength(REFGUID key, UINT32 *length) {
  return InnerStore->GetStringLength(key, length);
}
STDMETHODIMP MyAttributes::GetString(REFGUID key, LPWSTR buffer, UINT32 bufferChars, UINT32 *length) {
  return InnerStore->GetString(key, buffer, bufferChars, length);
}
STDMETHODIMP MyAttributes::GetAllocatedString(REFGUID key, LPWSTR *value, UINT32 *length) {
  return InnerStore->GetAllocatedString(key, value, length);
}
STDMETHODIMP MyAttributes::GetBlobSize(REFGUID key, UINT32 *size) { return InnerStore->GetBlobSize(key, size); }
STDMETHODIMP MyAttributes::GetBlob(REFGUID key, UINT8 *buffer, UINT32 bufferSize, UINT32 *size) {
  return InnerStore->GetBlob(key, buffer, bufferSize, size);
}
STDMETHODIMP MyAttributes::GetAllocatedBlob(REFGUID key, UINT8 **buffer, UINT32 *size) {
  return InnerStore->GetAllocatedBlob(key, buffer, size);
}
STDMETHODIMP MyAttributes::GetUnknown(REFGUID key, REFIID riid, LPVOID *ppv) {
  return InnerStore->GetUnknown(key, riid, ppv);
}
STDMETHODIMP MyAttributes::DeleteItem(REFGUID key) { return InnerStore->DeleteItem(key); }
STDMETHODIMP MyAttributes::DeleteAllItems() { return InnerStore->DeleteAllItems(); }
STDMETHODIMP MyAttributes::GetCount(UINT32 *count) { return InnerStore->GetCount(count); }
STDMETHODIMP MyAttributes::GetItemByIndex(UINT32 index, GUID *key, PROPVARIANT *value) {
  return InnerStore->GetItemByIndex(index, key, value);
}
STDMETHODIMP MyAttributes::CopyAllItems(IMFAttributes *dest) { return InnerStore->CopyAllItems(dest); }

UINT32 GetSamplingAttribute(IMFAttributes *store) {
  UINT32 value = 0;
  if (store == nullptr || FAILED(store->GetUINT32(MJPEGSamplingAttribute, &value))) return 0;
  return value;
}
