// CMFEncMJPEG: ICodecAPI. Two names, CODECAPI_AVEncCommonQuality and
// CODECAPI_AVEncCommonQualityVsSpeed, share the one Quality; the rate control
// mode always reads as quality mode. No method takes the object lock.
#include "transform/mf_enc_mjpeg.h"

#include <codecapi.h>
#include <oleauto.h>

#include "transform/quality.h"

namespace {

bool IsQualityApi(const GUID *api) {
  return IsEqualGUID(*api, CODECAPI_AVEncCommonQuality) || IsEqualGUID(*api, CODECAPI_AVEncCommonQualityVsSpeed);
}

bool IsRateControlModeApi(const GUID *api) { return IsEqualGUID(*api, CODECAPI_AVEncCommonRateControlMode); }

void SetUI4(VARIANT *variant, UINT32 value) {
  VariantInit(variant);
  variant->vt = VT_UI4;
  variant->ulVal = value;
}

}  // namespace

STDMETHODIMP CMFEncMJPEG::IsSupported(const GUID *api) {
  if (api == nullptr) return E_POINTER;
  return IsQualityApi(api) || IsRateControlModeApi(api) ? S_OK : S_FALSE;
}

STDMETHODIMP CMFEncMJPEG::IsModifiable(const GUID *api) {
  if (api == nullptr) return E_POINTER;
  if (Streaming.load(std::memory_order_relaxed)) return S_FALSE;
  return IsQualityApi(api) ? S_OK : S_FALSE;
}

STDMETHODIMP CMFEncMJPEG::GetParameterRange(const GUID *api, VARIANT *minimum, VARIANT *maximum, VARIANT *step) {
  if (api == nullptr || minimum == nullptr || maximum == nullptr || step == nullptr) return E_POINTER;
  if (!IsQualityApi(api)) return E_INVALIDARG;
  SetUI4(minimum, 0);
  SetUI4(maximum, MaximumQuality);
  SetUI4(step, 1);
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetParameterValues(const GUID *, VARIANT **, ULONG *) { return E_INVALIDARG; }

STDMETHODIMP CMFEncMJPEG::GetDefaultValue(const GUID *, VARIANT *) { return E_NOTIMPL; }

STDMETHODIMP CMFEncMJPEG::GetValue(const GUID *api, VARIANT *value) {
  if (api == nullptr || value == nullptr) return E_POINTER;
  if (IsQualityApi(api)) {
    SetUI4(value, Quality.load(std::memory_order_relaxed));
    return S_OK;
  }
  if (IsRateControlModeApi(api)) {
    SetUI4(value, eAVEncCommonRateControlMode_Quality);
    return S_OK;
  }
  return E_NOTIMPL;
}

STDMETHODIMP CMFEncMJPEG::SetValue(const GUID *api, VARIANT *value) {
  if (api == nullptr || value == nullptr) return E_POINTER;
  if (IsQualityApi(api)) {
    // Hosts pass VT_UI4; the value is taken as such whatever the tag says.
    const UINT32 quality = value->ulVal;
    if (quality > MaximumQuality) return E_INVALIDARG;
    if (Streaming.load(std::memory_order_relaxed)) return E_FAIL;
    Quality.store(quality, std::memory_order_relaxed);
    return S_OK;
  }
  if (IsRateControlModeApi(api)) return E_FAIL;
  return E_NOTIMPL;
}

STDMETHODIMP CMFEncMJPEG::RegisterForEvent(const GUID *, LONG_PTR) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::UnregisterForEvent(const GUID *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetAllDefaults() { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetValueWithNotify(const GUID *, VARIANT *, GUID **, ULONG *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetAllDefaultsWithNotify(GUID **, ULONG *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::GetAllSettings(IStream *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetAllSettings(IStream *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetAllSettingsWithNotify(IStream *, GUID **, ULONG *) { return E_NOTIMPL; }
