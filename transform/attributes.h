// The transform's attribute store: a platform store wrapped with a lock of its
// own, a changed flag and a change notification delivered after the lock has
// been fully released.
#pragma once
#include <windows.h>
#include <mfobjects.h>

#include <atomic>

#include "baseclasses/critsec.h"

// Whom the store tells that a set operation changed it.
class MyAttributesCallback {
 public:
  virtual HRESULT OnAttributesChanged() = 0;

 protected:
  ~MyAttributesCallback() = default;
};

// Lock order, which every path keeps: NotifyLock, then the callback's own lock
// (the transform's object lock), then StoreLock.
class MyAttributes : public IMFAttributes {
 public:
  // A new store as the transform's constructor makes it; on failure *store is
  // null and the result is E_OUTOFMEMORY or the MFCreateAttributes failure.
  static HRESULT CreateInstance(MyAttributes **store);

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IMFAttributes: gets, deletes, counts and copies go straight to the inner
  // store; sets take the store's lock and mark the store changed.
  STDMETHODIMP GetItem(REFGUID key, PROPVARIANT *value) override;
  STDMETHODIMP GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE *type) override;
  STDMETHODIMP CompareItem(REFGUID key, REFPROPVARIANT value, BOOL *result) override;
  STDMETHODIMP Compare(IMFAttributes *theirs, MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL *result) override;
  STDMETHODIMP GetUINT32(REFGUID key, UINT32 *value) override;
  STDMETHODIMP GetUINT64(REFGUID key, UINT64 *value) override;
  STDMETHODIMP GetDouble(REFGUID key, double *value) override;
  STDMETHODIMP GetGUID(REFGUID key, GUID *value) override;
  STDMETHODIMP GetStringLength(REFGUID key, UINT32 *length) override;
  STDMETHODIMP GetString(REFGUID key, LPWSTR buffer, UINT32 bufferChars, UINT32 *length) override;
  STDMETHODIMP GetAllocatedString(REFGUID key, LPWSTR *value, UINT32 *length) override;
  STDMETHODIMP GetBlobSize(REFGUID key, UINT32 *size) override;
  STDMETHODIMP GetBlob(REFGUID key, UINT8 *buffer, UINT32 bufferSize, UINT32 *size) override;
  STDMETHODIMP GetAllocatedBlob(REFGUID key, UINT8 **buffer, UINT32 *size) override;
  STDMETHODIMP GetUnknown(REFGUID key, REFIID riid, LPVOID *ppv) override;
  STDMETHODIMP SetItem(REFGUID key, REFPROPVARIANT value) override;
  STDMETHODIMP DeleteItem(REFGUID key) override;
  STDMETHODIMP DeleteAllItems() override;
  STDMETHODIMP SetUINT32(REFGUID key, UINT32 value) override;
  STDMETHODIMP SetUINT64(REFGUID key, UINT64 value) override;
  STDMETHODIMP SetDouble(REFGUID key, double value) override;
  STDMETHODIMP SetGUID(REFGUID key, REFGUID value) override;
  STDMETHODIMP SetString(REFGUID key, LPCWSTR value) override;
  STDMETHODIMP SetBlob(REFGUID key, const UINT8 *buffer, UINT32 size) override;
  STDMETHODIMP SetUnknown(REFGUID key, IUnknown *value) override;
  // Enters StoreLock (the inner store is not locked) and counts the depth.
  STDMETHODIMP LockStore() override;
  // Leaves StoreLock; the outermost unlock of a changed store notifies the
  // callback once the lock is free. An unlock by a thread that does not hold
  // the lock is refused with E_UNEXPECTED.
  STDMETHODIMP UnlockStore() override;
  STDMETHODIMP GetCount(UINT32 *count) override;
  STDMETHODIMP GetItemByIndex(UINT32 index, GUID *key, PROPVARIANT *value) override;
  STDMETHODIMP CopyAllItems(IMFAttributes *dest) override;

  // Sets or clears whom to notify. Clearing waits for a notification in
  // flight, so that once it returns the old callback is never called again;
  // the caller must hold none of the callback's locks.
  void SetCallback(MyAttributesCallback *callback);
  void MarkChanged();
  void ClearChanged();
  // Creates InnerStore when it is missing.
  HRESULT EnsureInnerStore();

 private:
  MyAttributes();
  virtual ~MyAttributes();
  MyAttributes(const MyAttributes &) = delete;
  MyAttributes &operator=(const MyAttributes &) = delete;

  IMFAttributes *InnerStore = nullptr;
  MyAttributesCallback *Callback = nullptr;  // not counted
  LONG volatile RefCount = 1;
  CCritSec StoreLock;
  BOOL Changed = FALSE;  // under StoreLock
  // Held by a thread that is delivering a notification, and by SetCallback,
  // so a cleared callback cannot still be running.
  CCritSec NotifyLock;
  // The owner's depth in StoreLock; LockOwner tells other threads that they do
  // not hold it, so their unlock can be refused.
  LONG LockDepth = 0;  // under StoreLock
  std::atomic<DWORD> LockOwner{0};
};

// The sampling attribute of a store, 0 when it cannot be read as a UINT32.
UINT32 GetSamplingAttribute(IMFAttributes *store);
