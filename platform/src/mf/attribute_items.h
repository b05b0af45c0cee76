// The typed item list behind every attribute store of the layer (plain stores, media
// types, samples), and the shim that exposes it as IMFAttributes on any interface that
// derives from it.
#pragma once
#include <mfobjects.h>

#include <atomic>
#include <mutex>

namespace platform_mf {

// Items keep their insertion order; setting an existing key keeps its place. Values are
// one of the seven MF_ATTRIBUTE_TYPE kinds. All methods are thread-safe; LockStore holds
// the store for one thread across calls.
class AttributeItems {
 public:
  AttributeItems() = default;
  ~AttributeItems();
  AttributeItems(const AttributeItems &) = delete;
  AttributeItems &operator=(const AttributeItems &) = delete;

  HRESULT Reserve(UINT32 count);

  HRESULT GetItem(REFGUID key, PROPVARIANT *value);
  HRESULT GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE *type);
  HRESULT CompareItem(REFGUID key, REFPROPVARIANT value, BOOL *result);
  HRESULT Compare(IMFAttributes *theirs, MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL *result);
  HRESULT GetUINT32(REFGUID key, UINT32 *value);
  HRESULT GetUINT64(REFGUID key, UINT64 *value);
  HRESULT GetDouble(REFGUID key, double *value);
  HRESULT GetGUID(REFGUID key, GUID *value);
  HRESULT GetStringLength(REFGUID key, UINT32 *length);
  HRESULT GetString(REFGUID key, LPWSTR buffer, UINT32 bufferChars, UINT32 *length);
  HRESULT GetAllocatedString(REFGUID key, LPWSTR *text, UINT32 *length);
  HRESULT GetBlobSize(REFGUID key, UINT32 *size);
  HRESULT GetBlob(REFGUID key, UINT8 *buffer, UINT32 bufferSize, UINT32 *size);
  HRESULT GetAllocatedBlob(REFGUID key, UINT8 **buffer, UINT32 *size);
  HRESULT GetUnknown(REFGUID key, REFIID riid, LPVOID *object);
  HRESULT SetItem(REFGUID key, REFPROPVARIANT value);
  HRESULT DeleteItem(REFGUID key);
  HRESULT DeleteAllItems();
  HRESULT SetUINT32(REFGUID key, UINT32 value);
  HRESULT SetUINT64(REFGUID key, UINT64 value);
  HRESULT SetDouble(REFGUID key, double value);
  HRESULT SetGUID(REFGUID key, REFGUID value);
  HRESULT SetString(REFGUID key, LPCWSTR value);
  HRESULT SetBlob(REFGUID key, const UINT8 *buffer, UINT32 size);
  HRESULT SetUnknown(REFGUID key, IUnknown *object);
  HRESULT LockStore();
  // E_UNEXPECTED unless the calling thread holds a LockStore.
  HRESULT UnlockStore();
  HRESULT GetCount(UINT32 *count);
  HRESULT GetItemByIndex(UINT32 index, GUID *key, PROPVARIANT *value);
  // Replaces the destination's items with copies of these.
  HRESULT CopyAllItems(IMFAttributes *self, IMFAttributes *destination);

 private:
  struct Item {
    GUID key;
    PROPVARIANT value;
  };
  Item *Find(REFGUID key);
  // The item of key when it holds a value of this type (caller holds lock_).
  HRESULT FindTyped(REFGUID key, VARTYPE type, Item **item);
  // Takes ownership of value (already a private copy).
  HRESULT Store(REFGUID key, PROPVARIANT *value);
  HRESULT Snapshot(Item **items, UINT32 *count);

  std::recursive_mutex lock_;
  std::atomic<const void *> explicitOwner_{nullptr};
  int explicitDepth_ = 0;  // guarded by lock_
  Item *items_ = nullptr;
  UINT32 count_ = 0;
  UINT32 capacity_ = 0;
};

// True when the value is one of the seven types an attribute may hold.
bool IsAttributeType(VARTYPE vt);
// Equality of two attribute values of the same key (type and content).
bool AttributeValuesEqual(const PROPVARIANT &a, const PROPVARIANT &b);

// IMFAttributes methods of Interface forwarded to an AttributeItems.
template <class Interface>
class AttributesImpl : public Interface {
 public:
  STDMETHODIMP GetItem(REFGUID k, PROPVARIANT *v) override { return items_.GetItem(k, v); }
  STDMETHODIMP GetItemType(REFGUID k, MF_ATTRIBUTE_TYPE *t) override { return items_.GetItemType(k, t); }
  STDMETHODIMP CompareItem(REFGUID k, REFPROPVARIANT v, BOOL *r) override { return items_.CompareItem(k, v, r); }
  STDMETHODIMP Compare(IMFAttributes *o, MF_ATTRIBUTES_MATCH_TYPE m, BOOL *r) override {
    return items_.Compare(o, m, r);
  }
  STDMETHODIMP GetUINT32(REFGUID k, UINT32 *v) override { return items_.GetUINT32(k, v); }
  STDMETHODIMP GetUINT64(REFGUID k, UINT64 *v) override { return items_.GetUINT64(k, v); }
  STDMETHODIMP GetDouble(REFGUID k, double *v) override { return items_.GetDouble(k, v); }
  STDMETHODIMP GetGUID(REFGUID k, GUID *v) override { return items_.GetGUID(k, v); }
  STDMETHODIMP GetStringLength(REFGUID k, UINT32 *n) override { return items_.GetStringLength(k, n); }
  STDMETHODIMP GetString(REFGUID k, LPWSTR b, UINT32 c, UINT32 *n) override { return items_.GetString(k, b, c, n); }
  STDMETHODIMP GetAllocatedString(REFGUID k, LPWSTR *s, UINT32 *n) override {
    return items_.GetAllocatedString(k, s, n);
  }
  STDMETHODIMP GetBlobSize(REFGUID k, UINT32 *n) override { return items_.GetBlobSize(k, n); }
  STDMETHODIMP GetBlob(REFGUID k, UINT8 *b, UINT32 c, UINT32 *n) override { return items_.GetBlob(k, b, c, n); }
  STDMETHODIMP GetAllocatedBlob(REFGUID k, UINT8 **b, UINT32 *n) override { return items_.GetAllocatedBlob(k, b, n); }
  STDMETHODIMP GetUnknown(REFGUID k, REFIID i, LPVOID *p) override { return items_.GetUnknown(k, i, p); }
  STDMETHODIMP SetItem(REFGUID k, REFPROPVARIANT v) override { return items_.SetItem(k, v); }
  STDMETHODIMP DeleteItem(REFGUID k) override { return items_.DeleteItem(k); }
  STDMETHODIMP DeleteAllItems() override { return items_.DeleteAllItems(); }
  STDMETHODIMP SetUINT32(REFGUID k, UINT32 v) override { return items_.SetUINT32(k, v); }
  STDMETHODIMP SetUINT64(REFGUID k, UINT64 v) override { return items_.SetUINT64(k, v); }
  STDMETHODIMP SetDouble(REFGUID k, double v) override { return items_.SetDouble(k, v); }
  STDMETHODIMP SetGUID(REFGUID k, REFGUID v) override { return items_.SetGUID(k, v); }
  STDMETHODIMP SetString(REFGUID k, LPCWSTR v) override { return items_.SetString(k, v); }
  STDMETHODIMP SetBlob(REFGUID k, const UINT8 *b, UINT32 n) override { return items_.SetBlob(k, b, n); }
  STDMETHODIMP SetUnknown(REFGUID k, IUnknown *p) override { return items_.SetUnknown(k, p); }
  STDMETHODIMP LockStore() override { return items_.LockStore(); }
  STDMETHODIMP UnlockStore() override { return items_.UnlockStore(); }
  STDMETHODIMP GetCount(UINT32 *n) override { return items_.GetCount(n); }
  STDMETHODIMP GetItemByIndex(UINT32 i, GUID *k, PROPVARIANT *v) override { return items_.GetItemByIndex(i, k, v); }
  STDMETHODIMP CopyAllItems(IMFAttributes *d) override { return items_.CopyAllItems(this, d); }

 protected:
  AttributeItems items_;
};

}  // namespace platform_mf
