// CMFEncMJPEG: one input and one output stream, and the stream methods a
// fixed-stream transform does not implement.
#include <mferror.h>

#include "trace/trace_calls.h"
#include "transform/mf_enc_mjpeg.h"

STDMETHODIMP CMFEncMJPEG::GetStreamLimits(DWORD *inputMinimum, DWORD *inputMaximum, DWORD *outputMinimum,
                                          DWORD *outputMaximum) {
  if (inputMinimum == nullptr || inputMaximum == nullptr || outputMinimum == nullptr || outputMaximum == nullptr)
    return E_POINTER;
  *inputMinimum = 1;
  *inputMaximum = 1;
  *outputMinimum = 1;
  *outputMaximum = 1;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetStreamCount(DWORD *inputStreams, DWORD *outputStreams) {
  if (inputStreams == nullptr || outputStreams == nullptr) return E_POINTER;
  *inputStreams = 1;
  *outputStreams = 1;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetInputStreamInfo(DWORD inputStreamId, MFT_INPUT_STREAM_INFO *info) {
  TracePrintf("GetInputStreamInfo\n");
  CLockGuard guard(&ObjectLock);
  if (info == nullptr) return E_POINTER;
  if (inputStreamId != 0) return MF_E_INVALIDSTREAMNUMBER;
  info->hnsMaxLatency = 0;
  info->dwFlags = MFT_INPUT_STREAM_WHOLE_SAMPLES | MFT_INPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER;
  info->cbSize = InputType != nullptr ? InputImageSize : 0;
  info->cbMaxLookahead = 0;
  info->cbAlignment = 0;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetOutputStreamInfo(DWORD outputStreamId, MFT_OUTPUT_STREAM_INFO *info) {
  CLockGuard guard(&ObjectLock);
  if (info == nullptr) return E_POINTER;
  if (outputStreamId != 0) return MF_E_INVALIDSTREAMNUMBER;
  // No MFT_OUTPUT_STREAM_PROVIDES_SAMPLES: the host supplies the samples.
  info->dwFlags = MFT_OUTPUT_STREAM_WHOLE_SAMPLES | MFT_OUTPUT_STREAM_SINGLE_SAMPLE_PER_BUFFER;
  info->cbSize = OutputType != nullptr ? OutputSampleSize : 0;
  info->cbAlignment = 0;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetAttributes(IMFAttributes **attributes) {
  if (attributes == nullptr) return E_POINTER;
  if (AttributeStore == nullptr) {
    *attributes = nullptr;
    return E_NOTIMPL;
  }
  AttributeStore->AddRef();
  *attributes = AttributeStore;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetStreamIDs(DWORD, DWORD *, DWORD, DWORD *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::GetInputStreamAttributes(DWORD, IMFAttributes **) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::GetOutputStreamAttributes(DWORD, IMFAttributes **) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::DeleteInputStream(DWORD) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::AddInputStreams(DWORD, DWORD *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::SetOutputBounds(LONGLONG, LONGLONG) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::ProcessEvent(DWORD, IMFMediaEvent *) { return E_NOTIMPL; }
