// PROPVARIANT lifetime: the owned parts (strings, GUIDs, blobs, vectors) live on the task
// allocator, interfaces hold a reference.
#include <objbase.h>
#include <propidl.h>
#include <oleauto.h>

#include <cstring>
#include <cwchar>

namespace {

bool IsPlainValueType(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4:
    case VT_UI4: case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8:
    case VT_CY: case VT_DATE: case VT_BOOL: case VT_ERROR: case VT_DECIMAL: case VT_FILETIME:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE PropVariantClear(PROPVARIANT *pvar) {
  if (pvar == nullptr) return S_OK;
  switch (pvar->vt) {
    case VT_LPWSTR:
    case VT_LPSTR:
    case VT_CLSID:
      CoTaskMemFree(pvar->byref);
      break;
    case VT_BSTR:
      SysFreeString(pvar->bstrVal);
      break;
    case VT_BLOB:
      CoTaskMemFree(pvar->blob.pBlobData);
      break;
    case VT_VECTOR | VT_UI1:
      CoTaskMemFree(pvar->caub.pElems);
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (pvar->punkVal != nullptr) pvar->punkVal->Release();
      break;
    default:
      if (!IsPlainValueType(pvar->vt) && !(pvar->vt & VT_BYREF)) return DISP_E_BADVARTYPE;
      break;
  }
  PropVariantInit(pvar);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE PropVariantCopy(PROPVARIANT *pvarDest, const PROPVARIANT *pvarSrc) {
  if (pvarDest == nullptr || pvarSrc == nullptr) return E_INVALIDARG;
  PROPVARIANT copy;
  std::memcpy(&copy, pvarSrc, sizeof(PROPVARIANT));
  switch (pvarSrc->vt) {
    case VT_LPWSTR:
      if (pvarSrc->pwszVal != nullptr) {
        size_t bytes = (std::wcslen(pvarSrc->pwszVal) + 1) * sizeof(WCHAR);
        copy.pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (copy.pwszVal == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy.pwszVal, pvarSrc->pwszVal, bytes);
      }
      break;
    case VT_LPSTR:
      if (pvarSrc->pszVal != nullptr) {
        size_t bytes = std::strlen(pvarSrc->pszVal) + 1;
        copy.pszVal = static_cast<LPSTR>(CoTaskMemAlloc(bytes));
        if (copy.pszVal == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy.pszVal, pvarSrc->pszVal, bytes);
      }
      break;
    case VT_CLSID:
      if (pvarSrc->puuid != nullptr) {
        copy.puuid = static_cast<CLSID *>(CoTaskMemAlloc(sizeof(CLSID)));
        if (copy.puuid == nullptr) return E_OUTOFMEMORY;
        *copy.puuid = *pvarSrc->puuid;
      }
      break;
    case VT_BSTR:
      if (pvarSrc->bstrVal != nullptr) {
        copy.bstrVal = SysAllocStringLen(pvarSrc->bstrVal, SysStringLen(pvarSrc->bstrVal));
        if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
      }
      break;
    case VT_BLOB:
      if (pvarSrc->blob.cbSize != 0) {
        copy.blob.pBlobData = static_cast<BYTE *>(CoTaskMemAlloc(pvarSrc->blob.cbSize));
        if (copy.blob.pBlobData == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy.blob.pBlobData, pvarSrc->blob.pBlobData, pvarSrc->blob.cbSize);
      } else {
        copy.blob.pBlobData = nullptr;
      }
      break;
    case VT_VECTOR | VT_UI1:
      if (pvarSrc->caub.cElems != 0) {
        copy.caub.pElems = static_cast<UCHAR *>(CoTaskMemAlloc(pvarSrc->caub.cElems));
        if (copy.caub.pElems == nullptr) return E_OUTOFMEMORY;
        std::memcpy(copy.caub.pElems, pvarSrc->caub.pElems, pvarSrc->caub.cElems);
      } else {
        copy.caub.pElems = nullptr;
      }
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      if (copy.punkVal != nullptr) copy.punkVal->AddRef();
      break;
    default:
      if (!IsPlainValueType(pvarSrc->vt)) return DISP_E_BADVARTYPE;
      break;
  }
  std::memcpy(pvarDest, &copy, sizeof(PROPVARIANT));
  return S_OK;
}
