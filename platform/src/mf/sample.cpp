// The media sample: an attribute store with a time, a duration, flags and a list of buffers.
#include <mfapi.h>
#include <mfidl.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/src/com/ref_counted.h"
#include "platform/src/mf/attribute_items.h"

namespace platform_mf {
namespace {

class Sample final : public platform_com::RefCounted<Sample, AttributesImpl<IMFSample>> {
 public:
  ~Sample() { RemoveAllBuffers(); std::free(buffers_); }

  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    static const QITAB table[] = {QITABENT(Sample, IMFSample), QITABENTMULTI(Sample, IMFAttributes, IMFSample),
                                  {nullptr, 0}};
    return QISearch(this, table, riid, ppv);
  }

  STDMETHODIMP GetSampleFlags(DWORD *pdwSampleFlags) override {
    if (pdwSampleFlags == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *pdwSampleFlags = flags_;
    return S_OK;
  }
  STDMETHODIMP SetSampleFlags(DWORD dwSampleFlags) override {
    std::lock_guard<std::mutex> hold(lock_);
    flags_ = dwSampleFlags;
    return S_OK;
  }
  STDMETHODIMP GetSampleTime(LONGLONG *phnsSampleTime) override {
    if (phnsSampleTime == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!hasTime_) return MF_E_NO_SAMPLE_TIMESTAMP;
    *phnsSampleTime = time_;
    return S_OK;
  }
  STDMETHODIMP SetSampleTime(LONGLONG hnsSampleTime) override {
    std::lock_guard<std::mutex> hold(lock_);
    time_ = hnsSampleTime;
    hasTime_ = true;
    return S_OK;
  }
  STDMETHODIMP GetSampleDuration(LONGLONG *phnsSampleDuration) override {
    if (phnsSampleDuration == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (!hasDuration_) return MF_E_NO_SAMPLE_DURATION;
    *phnsSampleDuration = duration_;
    return S_OK;
  }
  STDMETHODIMP SetSampleDuration(LONGLONG hnsSampleDuration) override {
    std::lock_guard<std::mutex> hold(lock_);
    duration_ = hnsSampleDuration;
    hasDuration_ = true;
    return S_OK;
  }

  STDMETHODIMP GetBufferCount(DWORD *pdwBufferCount) override {
    if (pdwBufferCount == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    *pdwBufferCount = count_;
    return S_OK;
  }
  STDMETHODIMP GetBufferByIndex(DWORD dwIndex, IMFMediaBuffer **ppBuffer) override {
    if (ppBuffer == nullptr) return E_POINTER;
    *ppBuffer = nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    if (dwIndex >= count_) return E_INVALIDARG;
    *ppBuffer = buffers_[dwIndex];
    (*ppBuffer)->AddRef();
    return S_OK;
  }

  // One buffer is handed out as it is; several are copied into one new buffer, which then
  // replaces them in the sample. A null ppBuffer only joins them, as on Windows.
  STDMETHODIMP ConvertToContiguousBuffer(IMFMediaBuffer **ppBuffer) override {
    if (ppBuffer != nullptr) *ppBuffer = nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) return E_UNEXPECTED;
    if (count_ == 1) {
      if (ppBuffer != nullptr) {
        *ppBuffer = buffers_[0];
        (*ppBuffer)->AddRef();
      }
      return S_OK;
    }
    DWORD total = 0;
    HRESULT hr = TotalLengthLocked(&total);
    if (FAILED(hr)) return hr;
    IMFMediaBuffer *joined = nullptr;
    hr = MFCreateMemoryBuffer(total, &joined);
    if (SUCCEEDED(hr)) hr = CopyLocked(joined);
    if (FAILED(hr)) {
      if (joined != nullptr) joined->Release();
      return hr;
    }
    for (DWORD i = 0; i < count_; ++i) buffers_[i]->Release();
    buffers_[0] = joined;
    count_ = 1;
    if (ppBuffer != nullptr) {
      joined->AddRef();
      *ppBuffer = joined;
    }
    return S_OK;
  }

  STDMETHODIMP AddBuffer(IMFMediaBuffer *pBuffer) override {
    if (pBuffer == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == capacity_) {
      DWORD grown = capacity_ == 0 ? 4 : capacity_ * 2;
      auto *list = static_cast<IMFMediaBuffer **>(std::realloc(buffers_, grown * sizeof(IMFMediaBuffer *)));
      if (list == nullptr) return E_OUTOFMEMORY;
      buffers_ = list;
      capacity_ = grown;
    }
    pBuffer->AddRef();
    buffers_[count_++] = pBuffer;
    return S_OK;
  }
  STDMETHODIMP RemoveBufferByIndex(DWORD dwIndex) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (dwIndex >= count_) return E_INVALIDARG;
    buffers_[dwIndex]->Release();
    std::memmove(buffers_ + dwIndex, buffers_ + dwIndex + 1, (count_ - dwIndex - 1) * sizeof(IMFMediaBuffer *));
    --count_;
    return S_OK;
  }
  STDMETHODIMP RemoveAllBuffers() override {
    std::lock_guard<std::mutex> hold(lock_);
    for (DWORD i = 0; i < count_; ++i) buffers_[i]->Release();
    count_ = 0;
    return S_OK;
  }
  STDMETHODIMP GetTotalLength(DWORD *pcbTotalLength) override {
    if (pcbTotalLength == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    return TotalLengthLocked(pcbTotalLength);
  }
  STDMETHODIMP CopyToBuffer(IMFMediaBuffer *pBuffer) override {
    if (pBuffer == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> hold(lock_);
    return CopyLocked(pBuffer);
  }

 private:
  HRESULT TotalLengthLocked(DWORD *total) {
    UINT64 sum = 0;
    for (DWORD i = 0; i < count_; ++i) {
      DWORD length = 0;
      HRESULT hr = buffers_[i]->GetCurrentLength(&length);
      if (FAILED(hr)) return hr;
      sum += length;
    }
    if (sum > 0xFFFFFFFFu) return E_INVALIDARG;
    *total = (DWORD)sum;
    return S_OK;
  }

  // The buffers' data one after the other into destination, whose length becomes the total.
  HRESULT CopyLocked(IMFMediaBuffer *destination) {
    DWORD total = 0;
    HRESULT hr = TotalLengthLocked(&total);
    if (FAILED(hr)) return hr;
    BYTE *out = nullptr;
    DWORD maxLength = 0;
    hr = destination->Lock(&out, &maxLength, nullptr);
    if (FAILED(hr)) return hr;
    if (maxLength < total) {
      destination->Unlock();
      return MF_E_BUFFERTOOSMALL;
    }
    DWORD offset = 0;
    for (DWORD i = 0; SUCCEEDED(hr) && i < count_; ++i) {
      BYTE *in = nullptr;
      DWORD length = 0;
      hr = buffers_[i]->Lock(&in, nullptr, &length);
      if (FAILED(hr)) break;
      // The length is read again under the lock: another thread (or a host's own buffer)
      // may have changed it since the total was taken.
      if (length > maxLength - offset) {
        buffers_[i]->Unlock();
        hr = MF_E_BUFFERTOOSMALL;
        break;
      }
      if (length != 0) std::memcpy(out + offset, in, length);
      offset += length;
      buffers_[i]->Unlock();
    }
    destination->Unlock();
    if (SUCCEEDED(hr)) hr = destination->SetCurrentLength(offset);
    return hr;
  }

  std::mutex lock_;
  DWORD flags_ = 0;
  bool hasTime_ = false;
  bool hasDuration_ = false;
  LONGLONG time_ = 0;
  LONGLONG duration_ = 0;
  IMFMediaBuffer **buffers_ = nullptr;
  DWORD count_ = 0;
  DWORD capacity_ = 0;
};

}  // namespace
}  // namespace platform_mf

extern "C" HRESULT STDAPICALLTYPE MFCreateSample(IMFSample **ppIMFSample) {
  if (ppIMFSample == nullptr) return E_POINTER;
  *ppIMFSample = new (std::nothrow) platform_mf::Sample();
  return *ppIMFSample != nullptr ? S_OK : E_OUTOFMEMORY;
}
