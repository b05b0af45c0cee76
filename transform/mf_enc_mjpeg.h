// CMFEncMJPEG: the Media Foundation transform that encodes each uncompressed
// input frame (RGB24, YUY2, UYVY) into one Motion JPEG output sample.
//
// The class is split by concept over several sources:
//   object.cpp            creation, destruction, reference counting, QueryInterface
//   streams.cpp           stream counts and information, the methods not implemented
//   negotiation.cpp       the available, set and current types with their check and
//                         adopt steps, and the offered output type
//   codec_settings.cpp    ICodecAPI (quality)
//   sampling.cpp          the attribute store's change notification (sampling mode)
//   automation.cpp        IDispatch of ITMFEncMJPEG over the type library
//   frame_processing.cpp  status, messages and the frame road
#pragma once
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
#include <strmif.h>

#include <atomic>

#include "baseclasses/com_base.h"
#include "baseclasses/mediatype.h"
#include "server/ids.h"
#include "trace/lock_guard.h"
#include "transform/attributes.h"

class CMFEncMJPEG : public MediaFoundationSamples::BaseObject,
                    public IMFTransform,
                    public ITMFEncMJPEG,
                    public MyAttributesCallback,
                    public ICodecAPI {
 public:
  // The class object's create function: no aggregation; on failure *ppv is null.
  static HRESULT CreateInstance(IUnknown *outer, REFIID riid, void **ppv);

  // IUnknown, shared by all three COM interfaces; IMFTransform is the identity.
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IMFTransform: streams.
  STDMETHODIMP GetStreamLimits(DWORD *inputMinimum, DWORD *inputMaximum, DWORD *outputMinimum,
                               DWORD *outputMaximum) override;
  STDMETHODIMP GetStreamCount(DWORD *inputStreams, DWORD *outputStreams) override;
  STDMETHODIMP GetStreamIDs(DWORD inputIdArraySize, DWORD *inputIds, DWORD outputIdArraySize,
                            DWORD *outputIds) override;
  STDMETHODIMP GetInputStreamInfo(DWORD inputStreamId, MFT_INPUT_STREAM_INFO *info) override;
  STDMETHODIMP GetOutputStreamInfo(DWORD outputStreamId, MFT_OUTPUT_STREAM_INFO *info) override;
  STDMETHODIMP GetAttributes(IMFAttributes **attributes) override;
  STDMETHODIMP GetInputStreamAttributes(DWORD inputStreamId, IMFAttributes **attributes) override;
  STDMETHODIMP GetOutputStreamAttributes(DWORD outputStreamId, IMFAttributes **attributes) override;
  STDMETHODIMP DeleteInputStream(DWORD streamId) override;
  STDMETHODIMP AddInputStreams(DWORD streams, DWORD *streamIds) override;

  // IMFTransform: media-type negotiation.
  STDMETHODIMP GetInputAvailableType(DWORD inputStreamId, DWORD typeIndex, IMFMediaType **type) override;
  STDMETHODIMP GetOutputAvailableType(DWORD outputStreamId, DWORD typeIndex, IMFMediaType **type) override;
  STDMETHODIMP SetInputType(DWORD inputStreamId, IMFMediaType *type, DWORD flags) override;
  STDMETHODIMP SetOutputType(DWORD outputStreamId, IMFMediaType *type, DWORD flags) override;
  STDMETHODIMP GetInputCurrentType(DWORD inputStreamId, IMFMediaType **type) override;
  STDMETHODIMP GetOutputCurrentType(DWORD outputStreamId, IMFMediaType **type) override;

  // IMFTransform: status, messages and frames.
  STDMETHODIMP GetInputStatus(DWORD inputStreamId, DWORD *flags) override;
  STDMETHODIMP GetOutputStatus(DWORD *flags) override;
  STDMETHODIMP SetOutputBounds(LONGLONG lowerBound, LONGLONG upperBound) override;
  STDMETHODIMP ProcessEvent(DWORD inputStreamId, IMFMediaEvent *event) override;
  STDMETHODIMP ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
  STDMETHODIMP ProcessInput(DWORD inputStreamId, IMFSample *sample, DWORD flags) override;
  STDMETHODIMP ProcessOutput(DWORD flags, DWORD outputBufferCount, MFT_OUTPUT_DATA_BUFFER *outputSamples,
                             DWORD *status) override;

  // IDispatch of ITMFEncMJPEG, answered from the registered type library.
  STDMETHODIMP GetTypeInfoCount(UINT *count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo **typeInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR *names, UINT nameCount, LCID lcid, DISPID *dispIds) override;
  STDMETHODIMP Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS *params, VARIANT *result,
                      EXCEPINFO *exceptionInfo, UINT *argumentError) override;

  // MyAttributesCallback: re-reads the sampling attribute.
  HRESULT OnAttributesChanged() override;

  // ICodecAPI: the quality.
  STDMETHODIMP IsSupported(const GUID *api) override;
  STDMETHODIMP IsModifiable(const GUID *api) override;
  STDMETHODIMP GetParameterRange(const GUID *api, VARIANT *minimum, VARIANT *maximum, VARIANT *step) override;
  STDMETHODIMP GetParameterValues(const GUID *api, VARIANT **values, ULONG *valueCount) override;
  STDMETHODIMP GetDefaultValue(const GUID *api, VARIANT *value) override;
  STDMETHODIMP GetValue(const GUID *api, VARIANT *value) override;
  STDMETHODIMP SetValue(const GUID *api, VARIANT *value) override;
  STDMETHODIMP RegisterForEvent(const GUID *api, LONG_PTR userData) override;
  STDMETHODIMP UnregisterForEvent(const GUID *api) override;
  STDMETHODIMP SetAllDefaults() override;
  STDMETHODIMP SetValueWithNotify(const GUID *api, VARIANT *value, GUID **changedParams,
                                  ULONG *changedParamCount) override;
  STDMETHODIMP SetAllDefaultsWithNotify(GUID **changedParams, ULONG *changedParamCount) override;
  STDMETHODIMP GetAllSettings(IStream *stream) override;
  STDMETHODIMP SetAllSettings(IStream *stream) override;
  STDMETHODIMP SetAllSettingsWithNotify(IStream *stream, GUID **changedParams, ULONG *changedParamCount) override;

  // The single offered output type, built from the input type.
  HRESULT BuildOutputType(IMFMediaType **type);
  // Re-derives the frame size, bit count and input image size from the current
  // input type; MF_E_INVALIDMEDIATYPE when it has no bitmap header.
  HRESULT UpdateInputFormat();
  // The constructor's store steps, for a transform that lives without a store.
  HRESULT CreateAttributeStore();

 private:
  friend struct CMFEncMJPEGTestSeam;

  CMFEncMJPEG();
  ~CMFEncMJPEG() override;

  // The check and adopt steps of SetInputType and SetOutputType.
  HRESULT OnCheckInputType(IMFMediaType *type);
  HRESULT OnSetInputType(IMFMediaType *type);
  HRESULT OnCheckOutputType(IMFMediaType *type);
  HRESULT OnSetOutputType(IMFMediaType *type);
  // Step 3 of OnSetInputType and its trace, on InputType and InputAMType.
  HRESULT DeriveInputFormat();
  // Frees an owned media-type record and its format block.
  static void FreeAMType(CMediaType *&record);

  LONG volatile RefCount = 1;
  CCritSec ObjectLock;  // see the lock order in attributes.h
  // Read by ICodecAPI without the object lock, so atomic.
  std::atomic<BOOL> Streaming{FALSE};
  IMFSample *PendingSample = nullptr;
  IMFMediaType *InputType = nullptr;
  CMediaType *InputAMType = nullptr;
  IMFMediaType *OutputType = nullptr;
  CMediaType *OutputAMType = nullptr;
  UINT32 InputBitCount = 0;
  UINT32 FrameWidth = 0;
  UINT32 FrameHeight = 0;
  DWORD InputImageSize = 0;
  DWORD OutputSampleSize = 0;
  UINT32 SamplingMode = SAMPLING_444;
  // Written by ICodecAPI without the object lock, read once per frame under it.
  std::atomic<UINT32> Quality{85};
  MyAttributes *AttributeStore = nullptr;
};
