// CMFEncMJPEG: the sampling mode, chosen through the attribute store. A valid
// value set while not streaming is adopted; anything else is replaced in the
// store by the current mode.
#include <mferror.h>

#include "transform/mf_enc_mjpeg.h"

HRESULT CMFEncMJPEG::OnAttributesChanged() {
  // The system's lock order: the object lock first, the store's lock second.
  CLockGuard guard(&ObjectLock);
  AttributeStore->LockStore();

  UINT32 value = SAMPLING_444;
  HRESULT hr = S_OK;
  // Missing, or not a UINT32: read as 4:4:4.
  if (FAILED(AttributeStore->GetUINT32(MJPEGSamplingAttribute, &value))) {
    value = SAMPLING_444;
  } else if (value > SAMPLING_411) {
    hr = E_INVALIDARG;
  }

  // The set-backs nest in this lock, so they notify nothing.
  if (Streaming.load(std::memory_order_relaxed)) {
    hr = MF_E_TRANSFORM_CANNOT_CHANGE_MEDIATYPE_WHILE_PROCESSING;
    AttributeStore->SetUINT32(MJPEGSamplingAttribute, SamplingMode);
  } else if (hr == E_INVALIDARG) {
    AttributeStore->SetUINT32(MJPEGSamplingAttribute, SamplingMode);
  } else {
    SamplingMode = value;
  }

  AttributeStore->ClearChanged();
  AttributeStore->UnlockStore();
  return hr;
}
