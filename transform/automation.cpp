// CMFEncMJPEG: IDispatch of the dual interface ITMFEncMJPEG, answered from the
// registered type library as a dispatch implementation over its type
// information does. The interface has no members of its own, so every name
// and member id is unknown to it.
#include "transform/mf_enc_mjpeg.h"

#include <oleauto.h>

namespace {

// The type information of ITMFEncMJPEG from the registered type library.
HRESULT LoadInterfaceTypeInfo(LCID lcid, ITypeInfo **typeInfo) {
  *typeInfo = nullptr;
  ITypeLib *library = nullptr;
  HRESULT hr =
      LoadRegTypeLib(LIBID_TMFEncMJPEGLib, TypeLibraryMajorVersion, TypeLibraryMinorVersion, lcid, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(IID_ITMFEncMJPEG, typeInfo);
  library->Release();
  if (FAILED(hr)) *typeInfo = nullptr;
  return hr;
}

}  // namespace

STDMETHODIMP CMFEncMJPEG::GetTypeInfoCount(UINT *count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetTypeInfo(UINT index, LCID lcid, ITypeInfo **typeInfo) {
  if (typeInfo == nullptr) return E_POINTER;
  *typeInfo = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return LoadInterfaceTypeInfo(lcid, typeInfo);
}

STDMETHODIMP CMFEncMJPEG::GetIDsOfNames(REFIID, LPOLESTR *names, UINT nameCount, LCID lcid, DISPID *dispIds) {
  ITypeInfo *typeInfo = nullptr;
  HRESULT hr = LoadInterfaceTypeInfo(lcid, &typeInfo);
  if (FAILED(hr)) return hr;
  hr = typeInfo->GetIDsOfNames(names, nameCount, dispIds);
  typeInfo->Release();
  return hr;
}

STDMETHODIMP CMFEncMJPEG::Invoke(DISPID member, REFIID, LCID lcid, WORD flags, DISPPARAMS *params,
                                 VARIANT *result, EXCEPINFO *exceptionInfo, UINT *argumentError) {
  ITypeInfo *typeInfo = nullptr;
  HRESULT hr = LoadInterfaceTypeInfo(lcid, &typeInfo);
  if (FAILED(hr)) return hr;
  hr = typeInfo->Invoke(static_cast<ITMFEncMJPEG *>(this), member, flags, params, result, exceptionInfo,
                        argumentError);
  typeInfo->Release();
  return hr;
}
