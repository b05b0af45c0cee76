// The typed item list of the layer's attribute stores.
#include "platform/src/mf/attribute_items.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace platform_mf {

namespace {

thread_local char threadMarker;

const void *CurrentThread() { return &threadMarker; }

}  // namespace

bool IsAttributeType(VARTYPE vt) {
  switch (vt) {
    case MF_ATTRIBUTE_UINT32: case MF_ATTRIBUTE_UINT64: case MF_ATTRIBUTE_DOUBLE: case MF_ATTRIBUTE_GUID:
    case MF_ATTRIBUTE_STRING: case MF_ATTRIBUTE_BLOB: case MF_ATTRIBUTE_IUNKNOWN:
      return true;
    default:
      return false;
  }
}

bool AttributeValuesEqual(const PROPVARIANT &a, const PROPVARIANT &b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case MF_ATTRIBUTE_UINT32: return a.ulVal == b.ulVal;
    case MF_ATTRIBUTE_UINT64: return a.uhVal.QuadPart == b.uhVal.QuadPart;
    case MF_ATTRIBUTE_DOUBLE: return a.dblVal == b.dblVal;
    case MF_ATTRIBUTE_GUID: return IsEqualGUID(*a.puuid, *b.puuid);
    case MF_ATTRIBUTE_STRING: return std::wcscmp(a.pwszVal, b.pwszVal) == 0;
    case MF_ATTRIBUTE_BLOB:
      return a.caub.cElems == b.caub.cElems &&
             (a.caub.cElems == 0 || std::memcmp(a.caub.pElems, b.caub.pElems, a.caub.cElems) == 0);
    case MF_ATTRIBUTE_IUNKNOWN: return a.punkVal == b.punkVal;
    default: return false;
  }
}

AttributeItems::~AttributeItems() {
  for (UINT32 i = 0; i < count_; ++i) PropVariantClear(&items_[i].value);
  std::free(items_);
}

HRESULT AttributeItems::Reserve(UINT32 count) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (count <= capacity_) return S_OK;
  if (count > 0x10000000u) return E_OUTOFMEMORY;
  Item *grown = static_cast<Item *>(std::realloc(items_, (size_t)count * sizeof(Item)));
  if (grown == nullptr) return E_OUTOFMEMORY;
  items_ = grown;
  capacity_ = count;
  return S_OK;
}

AttributeItems::Item *AttributeItems::Find(REFGUID key) {
  for (UINT32 i = 0; i < count_; ++i)
    if (IsEqualGUID(items_[i].key, key)) return &items_[i];
  return nullptr;
}

HRESULT AttributeItems::FindTyped(REFGUID key, VARTYPE type, Item **item) {
  *item = Find(key);
  if (*item == nullptr) return MF_E_ATTRIBUTENOTFOUND;
  return (*item)->value.vt == type ? S_OK : MF_E_INVALIDTYPE;
}

HRESULT AttributeItems::Store(REFGUID key, PROPVARIANT *value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (Item *item = Find(key)) {
    PropVariantClear(&item->value);
    item->value = *value;
    return S_OK;
  }
  if (count_ == capacity_) {
    HRESULT hr = Reserve(capacity_ < 4 ? 8 : capacity_ * 2);
    if (FAILED(hr)) {
      PropVariantClear(value);
      return hr;
    }
  }
  items_[count_].key = key;
  items_[count_].value = *value;
  ++count_;
  return S_OK;
}

HRESULT AttributeItems::Snapshot(Item **items, UINT32 *count) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *items = nullptr;
  *count = 0;
  if (count_ == 0) return S_OK;
  Item *copy = static_cast<Item *>(std::calloc(count_, sizeof(Item)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  for (UINT32 i = 0; i < count_; ++i) {
    copy[i].key = items_[i].key;
    HRESULT hr = PropVariantCopy(&copy[i].value, &items_[i].value);
    if (FAILED(hr)) {
      for (UINT32 k = 0; k < i; ++k) PropVariantClear(&copy[k].value);
      std::free(copy);
      return hr;
    }
  }
  *items = copy;
  *count = count_;
  return S_OK;
}

HRESULT AttributeItems::GetItem(REFGUID key, PROPVARIANT *value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = Find(key);
  if (item == nullptr) return MF_E_ATTRIBUTENOTFOUND;
  // A null value asks only whether the key is present.
  return value == nullptr ? S_OK : PropVariantCopy(value, &item->value);
}

HRESULT AttributeItems::GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE *type) {
  if (type == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = Find(key);
  if (item == nullptr) return MF_E_ATTRIBUTENOTFOUND;
  *type = static_cast<MF_ATTRIBUTE_TYPE>(item->value.vt);
  return S_OK;
}

HRESULT AttributeItems::CompareItem(REFGUID key, REFPROPVARIANT value, BOOL *result) {
  if (result == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = Find(key);
  *result = item != nullptr && AttributeValuesEqual(item->value, value);
  return S_OK;
}

HRESULT AttributeItems::Compare(IMFAttributes *theirs, MF_ATTRIBUTES_MATCH_TYPE matchType, BOOL *result) {
  if (result == nullptr || theirs == nullptr) return E_POINTER;
  *result = FALSE;
  if (matchType < MF_ATTRIBUTES_MATCH_OUR_ITEMS || matchType > MF_ATTRIBUTES_MATCH_SMALLER) return E_INVALIDARG;
  // Work on a copy so that no lock of ours is held while the other store is called.
  Item *ours = nullptr;
  UINT32 ourCount = 0;
  HRESULT hr = Snapshot(&ours, &ourCount);
  if (FAILED(hr)) return hr;
  UINT32 theirCount = 0;
  hr = theirs->GetCount(&theirCount);
  if (SUCCEEDED(hr)) {
    if (matchType == MF_ATTRIBUTES_MATCH_SMALLER)
      matchType = ourCount <= theirCount ? MF_ATTRIBUTES_MATCH_OUR_ITEMS : MF_ATTRIBUTES_MATCH_THEIR_ITEMS;
    bool equal = true;
    if (matchType == MF_ATTRIBUTES_MATCH_THEIR_ITEMS) {
      for (UINT32 i = 0; equal && i < theirCount; ++i) {
        GUID key;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (FAILED(theirs->GetItemByIndex(i, &key, &value))) {
          equal = false;
          break;
        }
        equal = false;
        for (UINT32 k = 0; k < ourCount; ++k)
          if (IsEqualGUID(ours[k].key, key)) equal = AttributeValuesEqual(ours[k].value, value);
        PropVariantClear(&value);
      }
    } else {
      if (matchType == MF_ATTRIBUTES_MATCH_ALL_ITEMS && ourCount != theirCount) equal = false;
      for (UINT32 i = 0; equal && i < ourCount; ++i) {
        if (matchType == MF_ATTRIBUTES_MATCH_INTERSECTION && FAILED(theirs->GetItem(ours[i].key, nullptr)))
          continue;
        BOOL same = FALSE;
        equal = SUCCEEDED(theirs->CompareItem(ours[i].key, ours[i].value, &same)) && same;
      }
    }
    *result = equal;
  }
  for (UINT32 i = 0; i < ourCount; ++i) PropVariantClear(&ours[i].value);
  std::free(ours);
  return hr;
}

HRESULT AttributeItems::GetUINT32(REFGUID key, UINT32 *value) {
  if (value == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_UI4, &item);
  if (SUCCEEDED(hr)) *value = item->value.ulVal;
  return hr;
}

HRESULT AttributeItems::GetUINT64(REFGUID key, UINT64 *value) {
  if (value == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_UI8, &item);
  if (SUCCEEDED(hr)) *value = item->value.uhVal.QuadPart;
  return hr;
}

HRESULT AttributeItems::GetDouble(REFGUID key, double *value) {
  if (value == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_R8, &item);
  if (SUCCEEDED(hr)) *value = item->value.dblVal;
  return hr;
}

HRESULT AttributeItems::GetGUID(REFGUID key, GUID *value) {
  if (value == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_CLSID, &item);
  if (SUCCEEDED(hr)) *value = *item->value.puuid;
  return hr;
}

HRESULT AttributeItems::GetStringLength(REFGUID key, UINT32 *length) {
  if (length == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_LPWSTR, &item);
  if (SUCCEEDED(hr)) *length = (UINT32)std::wcslen(item->value.pwszVal);
  return hr;
}

HRESULT AttributeItems::GetString(REFGUID key, LPWSTR buffer, UINT32 bufferChars, UINT32 *length) {
  if (buffer == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_LPWSTR, &item);
  if (FAILED(hr)) return hr;
  size_t chars = std::wcslen(item->value.pwszVal);
  if (length != nullptr) *length = (UINT32)chars;
  if (chars + 1 > bufferChars) return E_NOT_SUFFICIENT_BUFFER;
  std::memcpy(buffer, item->value.pwszVal, (chars + 1) * sizeof(WCHAR));
  return S_OK;
}

HRESULT AttributeItems::GetAllocatedString(REFGUID key, LPWSTR *text, UINT32 *length) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_LPWSTR, &item);
  if (FAILED(hr)) return hr;
  size_t chars = std::wcslen(item->value.pwszVal);
  LPWSTR copy = static_cast<LPWSTR>(CoTaskMemAlloc((chars + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, item->value.pwszVal, (chars + 1) * sizeof(WCHAR));
  *text = copy;
  if (length != nullptr) *length = (UINT32)chars;
  return S_OK;
}

HRESULT AttributeItems::GetBlobSize(REFGUID key, UINT32 *size) {
  if (size == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_VECTOR | VT_UI1, &item);
  if (SUCCEEDED(hr)) *size = item->value.caub.cElems;
  return hr;
}

HRESULT AttributeItems::GetBlob(REFGUID key, UINT8 *buffer, UINT32 bufferSize, UINT32 *size) {
  if (buffer == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_VECTOR | VT_UI1, &item);
  if (FAILED(hr)) return hr;
  UINT32 bytes = item->value.caub.cElems;
  if (size != nullptr) *size = bytes;
  if (bytes > bufferSize) return E_NOT_SUFFICIENT_BUFFER;
  if (bytes != 0) std::memcpy(buffer, item->value.caub.pElems, bytes);
  return S_OK;
}

HRESULT AttributeItems::GetAllocatedBlob(REFGUID key, UINT8 **buffer, UINT32 *size) {
  if (buffer == nullptr || size == nullptr) return E_POINTER;
  *buffer = nullptr;
  *size = 0;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = nullptr;
  HRESULT hr = FindTyped(key, VT_VECTOR | VT_UI1, &item);
  if (FAILED(hr)) return hr;
  UINT32 bytes = item->value.caub.cElems;
  UINT8 *copy = static_cast<UINT8 *>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  if (bytes != 0) std::memcpy(copy, item->value.caub.pElems, bytes);
  *buffer = copy;
  *size = bytes;
  return S_OK;
}

HRESULT AttributeItems::GetUnknown(REFGUID key, REFIID riid, LPVOID *object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown *stored = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    Item *item = nullptr;
    HRESULT hr = FindTyped(key, VT_UNKNOWN, &item);
    if (FAILED(hr)) return hr;
    stored = item->value.punkVal;
    if (stored == nullptr) return E_NOINTERFACE;
    stored->AddRef();
  }
  // The query runs outside the store's lock: it is the stored object's code.
  HRESULT hr = stored->QueryInterface(riid, object);
  stored->Release();
  return hr;
}

HRESULT AttributeItems::SetItem(REFGUID key, REFPROPVARIANT value) {
  if (!IsAttributeType(value.vt)) return MF_E_INVALIDTYPE;
  if ((value.vt == VT_LPWSTR && value.pwszVal == nullptr) || (value.vt == VT_CLSID && value.puuid == nullptr) ||
      (value.vt == (VT_VECTOR | VT_UI1) && value.caub.cElems != 0 && value.caub.pElems == nullptr))
    return E_INVALIDARG;
  PROPVARIANT copy;
  HRESULT hr = PropVariantCopy(&copy, &value);
  if (FAILED(hr)) return hr;
  return Store(key, &copy);
}

HRESULT AttributeItems::DeleteItem(REFGUID key) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Item *item = Find(key);
  if (item == nullptr) return S_OK;
  PropVariantClear(&item->value);
  size_t index = item - items_;
  std::memmove(items_ + index, items_ + index + 1, (count_ - index - 1) * sizeof(Item));
  --count_;
  return S_OK;
}

HRESULT AttributeItems::DeleteAllItems() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  for (UINT32 i = 0; i < count_; ++i) PropVariantClear(&items_[i].value);
  count_ = 0;
  return S_OK;
}

HRESULT AttributeItems::SetUINT32(REFGUID key, UINT32 value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_UI4;
  v.ulVal = value;
  return Store(key, &v);
}

HRESULT AttributeItems::SetUINT64(REFGUID key, UINT64 value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_UI8;
  v.uhVal.QuadPart = value;
  return Store(key, &v);
}

HRESULT AttributeItems::SetDouble(REFGUID key, double value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return Store(key, &v);
}

HRESULT AttributeItems::SetGUID(REFGUID key, REFGUID value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_CLSID;
  v.puuid = const_cast<GUID *>(&value);
  return SetItem(key, v);
}

HRESULT AttributeItems::SetString(REFGUID key, LPCWSTR value) {
  if (value == nullptr) return E_POINTER;
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_LPWSTR;
  v.pwszVal = const_cast<LPWSTR>(value);
  return SetItem(key, v);
}

HRESULT AttributeItems::SetBlob(REFGUID key, const UINT8 *buffer, UINT32 size) {
  if (buffer == nullptr && size != 0) return E_POINTER;
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_VECTOR | VT_UI1;
  v.caub.cElems = size;
  v.caub.pElems = const_cast<UINT8 *>(buffer);
  return SetItem(key, v);
}

HRESULT AttributeItems::SetUnknown(REFGUID key, IUnknown *object) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  return SetItem(key, v);
}

HRESULT AttributeItems::LockStore() {
  lock_.lock();
  ++explicitDepth_;
  explicitOwner_.store(CurrentThread());
  return S_OK;
}

HRESULT AttributeItems::UnlockStore() {
  // Only the thread that holds an explicit lock may release it; anything else would leave
  // the lock unowned or release another thread's hold.
  if (explicitOwner_.load() != CurrentThread()) return E_UNEXPECTED;
  if (--explicitDepth_ == 0) explicitOwner_.store(nullptr);
  lock_.unlock();
  return S_OK;
}

HRESULT AttributeItems::GetCount(UINT32 *count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  *count = count_;
  return S_OK;
}

HRESULT AttributeItems::GetItemByIndex(UINT32 index, GUID *key, PROPVARIANT *value) {
  if (key == nullptr) return E_POINTER;
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (index >= count_) return E_INVALIDARG;
  *key = items_[index].key;
  return value == nullptr ? S_OK : PropVariantCopy(value, &items_[index].value);
}

HRESULT AttributeItems::CopyAllItems(IMFAttributes *self, IMFAttributes *destination) {
  if (destination == nullptr) return E_POINTER;
  if (destination == self) return S_OK;
  Item *copy = nullptr;
  UINT32 count = 0;
  HRESULT hr = Snapshot(&copy, &count);
  if (FAILED(hr)) return hr;
  hr = destination->LockStore();
  if (SUCCEEDED(hr)) {
    hr = destination->DeleteAllItems();
    for (UINT32 i = 0; SUCCEEDED(hr) && i < count; ++i) hr = destination->SetItem(copy[i].key, copy[i].value);
    destination->UnlockStore();
  }
  for (UINT32 i = 0; i < count; ++i) PropVariantClear(&copy[i].value);
  std::free(copy);
  return hr;
}

}  // namespace platform_mf
