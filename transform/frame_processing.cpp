// CMFEncMJPEG: status, messages and the frame road from ProcessInput to
// ProcessOutput. One input sample is kept at a time; ProcessOutput codes it
// into the host's output sample as one JPEG image and drops it, whatever the
// outcome.
#include "transform/frame_processing.h"

#include <mferror.h>

#include <atomic>

#include "baseclasses/seh_guard.h"
#include "codec/compress_entry.h"
#include "trace/trace_calls.h"
#include "transform/media_type_functions.h"
#include "transform/mf_enc_mjpeg.h"
#include "transform/quality.h"

namespace {

// The codec's failures as the transform reports them.
constexpr HRESULT EncoderOutOfMemory = static_cast<HRESULT>(0xFFFFFFFD);
constexpr HRESULT EncoderFailed = static_cast<HRESULT>(0xFFFFFFFC);

std::atomic<CompressEntryFunction> CompressEntry{nullptr};

// The codec call that runs under the fault guard, with its arguments and
// its status.
struct CompressCall {
  CompressEntryFunction Entry;
  const BYTE *Pixels;
  const BITMAPINFOHEADER *Header;
  BYTE *Output;
  DWORD Length;  // the capacity in, the JPEG length out
  int32_t QualityFactor;
  int32_t FormatCode;
  CodecStatus Status;
};

void RunCompressCall(void *context) {
  CompressCall *call = static_cast<CompressCall *>(context);
  call->Status =
      call->Entry(call->Pixels, call->Header, call->Output, &call->Length, call->QualityFactor, call->FormatCode);
}

// Copies one UINT32 sample attribute when the input sample has it.
HRESULT CopySampleFlag(IMFSample *from, IMFSample *to, REFGUID key) {
  UINT32 value = 0;
  if (FAILED(from->GetUINT32(key, &value))) return S_OK;
  return to->SetUINT32(key, value);
}

// The flags, duration and time of the input sample, each only when present;
// the first set that fails ends the copying.
HRESULT CopySampleAttributes(IMFSample *from, IMFSample *to) {
  HRESULT hr = CopySampleFlag(from, to, MFSampleExtension_Discontinuity);
  if (FAILED(hr)) return hr;
  hr = CopySampleFlag(from, to, MFSampleExtension_CleanPoint);
  if (FAILED(hr)) return hr;
  LONGLONG duration = 0;
  if (SUCCEEDED(from->GetSampleDuration(&duration))) {
    hr = to->SetSampleDuration(duration);
    if (FAILED(hr)) return hr;
  }
  LONGLONG time = 0;
  if (SUCCEEDED(from->GetSampleTime(&time))) {
    hr = to->SetSampleTime(time);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT EncoderResultToHResult(CodecStatus status) {
  if (status == kCodecOk || status == kCodecImageComplete) return S_OK;
  if (status == kCodecOutOfMemory) return EncoderOutOfMemory;
  return EncoderFailed;
}

BOOL CheckInputStreamId(DWORD inputStreamId) { return inputStreamId == 0; }
BOOL CheckOutputStreamId(DWORD outputStreamId) { return outputStreamId == 0; }

void SetCompressEntryForTesting(CompressEntryFunction entry) { CompressEntry.store(entry); }

STDMETHODIMP CMFEncMJPEG::GetInputStatus(DWORD inputStreamId, DWORD *flags) {
  TracePrintf("GetInputStatus\n");
  CLockGuard guard(&ObjectLock);
  if (flags == nullptr) return E_POINTER;
  if (!CheckInputStreamId(inputStreamId)) return MF_E_INVALIDSTREAMNUMBER;
  *flags = PendingSample == nullptr ? MFT_INPUT_STATUS_ACCEPT_DATA : 0;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::GetOutputStatus(DWORD *flags) {
  TracePrintf("GetOutputStatus\n");
  CLockGuard guard(&ObjectLock);
  if (flags == nullptr) return E_POINTER;
  *flags = PendingSample != nullptr ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) {
  CLockGuard guard(&ObjectLock);
  switch (message) {
    case MFT_MESSAGE_COMMAND_FLUSH:
      if (PendingSample != nullptr) PendingSample->Release();
      PendingSample = nullptr;
      return S_OK;
    case MFT_MESSAGE_SET_D3D_MANAGER:
      // System-memory samples only.
      return E_NOTIMPL;
    case MFT_MESSAGE_NOTIFY_BEGIN_STREAMING:
    case MFT_MESSAGE_NOTIFY_START_OF_STREAM:
      return StartStreaming();
    case MFT_MESSAGE_NOTIFY_END_STREAMING:
    case MFT_MESSAGE_NOTIFY_END_OF_STREAM:
      EndStreaming();
      return S_OK;
    default:
      // Drain included: every sample is coded when it is asked for, so
      // nothing is ever held back.
      return S_OK;
  }
}

STDMETHODIMP CMFEncMJPEG::ProcessInput(DWORD inputStreamId, IMFSample *sample, DWORD flags) {
  TracePrintf("CMFEncMJPEG::ProcessInput\n");
  CLockGuard guard(&ObjectLock);
  if (sample == nullptr) return E_POINTER;
  if (!CheckInputStreamId(inputStreamId)) return MF_E_INVALIDSTREAMNUMBER;
  if (flags != 0) return E_INVALIDARG;
  if (InputType == nullptr || OutputType == nullptr || PendingSample != nullptr) return MF_E_NOTACCEPTING;
  DWORD bufferCount = 0;
  HRESULT hr = sample->GetBufferCount(&bufferCount);
  if (FAILED(hr)) return hr;
  if (bufferCount == 0) return E_FAIL;
  StartStreaming();
  sample->AddRef();
  PendingSample = sample;
  return S_OK;
}

STDMETHODIMP CMFEncMJPEG::ProcessOutput(DWORD flags, DWORD outputBufferCount, MFT_OUTPUT_DATA_BUFFER *outputSamples,
                                        DWORD *status) {
  TracePrintf("CMFEncMJPEG::ProcessOutput\n");
  CLockGuard guard(&ObjectLock);
  if (flags != 0) return E_INVALIDARG;
  if (outputSamples == nullptr || status == nullptr) return E_POINTER;
  // The host supplies the output sample.
  if (outputBufferCount != 1 || outputSamples[0].pSample == nullptr) return E_INVALIDARG;
  if (PendingSample == nullptr) return MF_E_TRANSFORM_NEED_MORE_INPUT;

  IMFSample *input = PendingSample;
  IMFSample *output = outputSamples[0].pSample;
  IMFMediaBuffer *inputBuffer = nullptr;
  IMFMediaBuffer *outputBuffer = nullptr;
  HRESULT hr = input->ConvertToContiguousBuffer(&inputBuffer);
  if (SUCCEEDED(hr)) hr = output->ConvertToContiguousBuffer(&outputBuffer);
  if (SUCCEEDED(hr)) hr = OnProcessOutput(inputBuffer, outputBuffer);
  if (SUCCEEDED(hr)) {
    outputSamples[0].dwStatus = 0;
    *status = 0;
    hr = CopySampleAttributes(input, output);
  }

  // Whatever the outcome, the frame is dropped: the next call needs new input.
  if (outputBuffer != nullptr) outputBuffer->Release();
  if (inputBuffer != nullptr) inputBuffer->Release();
  PendingSample->Release();
  PendingSample = nullptr;
  return hr;
}

HRESULT CMFEncMJPEG::OnProcessOutput(IMFMediaBuffer *inputBuffer, IMFMediaBuffer *outputBuffer) {
  TracePrintf("CMFEncMJPEG::OnProcessOutput\n");
  BYTE *pixels = nullptr;
  DWORD inputLength = 0;
  HRESULT hr = inputBuffer->Lock(&pixels, nullptr, &inputLength);
  if (FAILED(hr)) return hr;
  BYTE *output = nullptr;
  DWORD outputMaximum = 0;
  hr = outputBuffer->Lock(&output, &outputMaximum, nullptr);
  if (FAILED(hr)) {
    inputBuffer->Unlock();
    return hr;
  }

  const BITMAPINFOHEADER *header = LocateBitmapInfoHeader(InputAMType);
  if (header == nullptr) {
    hr = MF_E_TRANSFORM_TYPE_NOT_SET;
  } else if (static_cast<UINT64>(inputLength) < BitmapImageSize64(*header)) {
    // The codec reads the whole bitmap the header describes; a shorter
    // buffer would have it read past the buffer's end.
    hr = E_INVALIDARG;
  } else {
    CompressEntryFunction entry = CompressEntry.load();
    CompressCall call = {};
    call.Entry = entry != nullptr ? entry : CompressDIBToJPEGMemory;
    call.Pixels = pixels;
    call.Header = header;
    call.Output = output;
    call.Length = OutputSampleSize < outputMaximum ? OutputSampleSize : outputMaximum;
    call.QualityFactor = QualityToQualityFactor(Quality.load());
    call.FormatCode = FormatCodeForSampling(SamplingMode);
    // A processor fault inside the codec must not end the host. It fails the
    // frame: nothing of the output is valid. The codec's allocations for the
    // frame (its context and row table) are lost with the fault.
    if (RunUnderExceptionGuard(RunCompressCall, &call) != 0) {
      outputBuffer->SetCurrentLength(0);
      hr = EncoderFailed;
    } else {
      hr = EncoderResultToHResult(call.Status);
      if (SUCCEEDED(hr)) hr = outputBuffer->SetCurrentLength(call.Length);
    }
  }

  outputBuffer->Unlock();
  inputBuffer->Unlock();
  return hr;
}

HRESULT CMFEncMJPEG::StartStreaming() {
  TracePrintf("CMFEncMJPEG::StartStreaming\n");
  if (Streaming.load()) return S_OK;
  Streaming.store(TRUE);
  return S_OK;
}

void CMFEncMJPEG::EndStreaming() { Streaming.store(FALSE); }

void CMFEncMJPEG::ReleasePendingSample() {
  CLockGuard guard(&ObjectLock);
  if (PendingSample != nullptr) PendingSample->Release();
  PendingSample = nullptr;
}

BOOL CMFEncMJPEG::HasPendingSample() {
  CLockGuard guard(&ObjectLock);
  return PendingSample != nullptr;
}
