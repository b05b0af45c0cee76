// The plain attribute store that MFCreateAttributes hands out.
#include <mfapi.h>
#include <shlwapi.h>

#include <new>

#include "platform/src/com/ref_counted.h"
#include "platform/src/mf/attribute_items.h"

namespace platform_mf {
namespace {

class Attributes final : public platform_com::RefCounted<Attributes, AttributesImpl<IMFAttributes>> {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    static const QITAB table[] = {QITABENT(Attributes, IMFAttributes), {nullptr, 0}};
    return QISearch(this, table, riid, ppv);
  }
  HRESULT Reserve(UINT32 count) { return items_.Reserve(count); }

};

}  // namespace
}  // namespace platform_mf

extern "C" HRESULT STDAPICALLTYPE MFCreateAttributes(IMFAttributes **ppMFAttributes, UINT32 cInitialSize) {
  if (ppMFAttributes == nullptr) return E_POINTER;
  *ppMFAttributes = nullptr;
  auto *store = new (std::nothrow) platform_mf::Attributes();
  if (store == nullptr) return E_OUTOFMEMORY;
  HRESULT hr = store->Reserve(cInitialSize);
  if (FAILED(hr)) {
    store->Release();
    return hr;
  }
  *ppMFAttributes = store;
  return S_OK;
}
