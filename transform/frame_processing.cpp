// CMFEncMJPEG: status, messages and the frame road from ProcessInput to
// ProcessOutput. Frame processing is not built yet: these answer E_NOTIMPL.
#include "transform/mf_enc_mjpeg.h"

STDMETHODIMP CMFEncMJPEG::GetInputStatus(DWORD, DWORD *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::GetOutputStatus(DWORD *) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::ProcessMessage(MFT_MESSAGE_TYPE, ULONG_PTR) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::ProcessInput(DWORD, IMFSample *, DWORD) { return E_NOTIMPL; }
STDMETHODIMP CMFEncMJPEG::ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER *, DWORD *) { return E_NOTIMPL; }
