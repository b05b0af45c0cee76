// The transform as a COM object: creation, interfaces, streams, the sampling
// attribute and the codec settings.
#include "tests/transform/transform_test_support.h"

#include <codecapi.h>
#include <mferror.h>

#include "baseclasses/com_base.h"
#include "server/ids.h"

using Seam = CMFEncMJPEGTestSeam;

TEST(TransformObject, CreationRefusesAggregationAndUnknownInterfaces) {
  const LONG before = ReadModuleObjectCount();
  void *out = reinterpret_cast<void *>(1);
  IUnknown *outer = reinterpret_cast<IUnknown *>(0x10);
  EXPECT_EQ(CLASS_E_NOAGGREGATION, CMFEncMJPEG::CreateInstance(outer, IID_IUnknown, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_POINTER, CMFEncMJPEG::CreateInstance(nullptr, IID_IUnknown, nullptr));
  out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, CMFEncMJPEG::CreateInstance(nullptr, IID_IMFAttributes, &out));
  EXPECT_EQ(nullptr, out);
  // The object of a failed query is gone, with its store.
  EXPECT_EQ(before, ReadModuleObjectCount());
}

TEST(TransformObject, AnswersItsThreeInterfacesWithOneIdentity) {
  const LONG before = ReadModuleObjectCount();
  {
    ComRef<IMFTransform> transform(NewTransform());
    ASSERT_NE(nullptr, transform.get());
    EXPECT_EQ(before + 2, ReadModuleObjectCount());  // the transform and its store

    struct Case {
      const IID *iid;
      HRESULT result;
    };
    const Case cases[] = {{&IID_IUnknown, S_OK},         {&IID_IMFTransform, S_OK}, {&IID_IDispatch, S_OK},
                          {&IID_ITMFEncMJPEG, S_OK},     {&IID_ICodecAPI, S_OK},    {&IID_IMFAttributes, E_NOINTERFACE},
                          {&IID_IClassFactory, E_NOINTERFACE}};
    for (const Case &c : cases) {
      void *out = reinterpret_cast<void *>(1);
      EXPECT_EQ(c.result, transform->QueryInterface(*c.iid, &out));
      if (c.result != S_OK) {
        EXPECT_EQ(nullptr, out);
        continue;
      }
      IUnknown *unknown = static_cast<IUnknown *>(out);
      ComRef<IUnknown> identity;
      EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&identity)));
      EXPECT_EQ(static_cast<IUnknown *>(transform.get()), identity.get());
      unknown->Release();
    }
    EXPECT_EQ(E_POINTER, transform->QueryInterface(IID_IUnknown, nullptr));

    // Every interface counts on the one reference count.
    ComRef<ICodecAPI> codec;
    ASSERT_EQ(S_OK, transform->QueryInterface(IID_ICodecAPI, reinterpret_cast<void **>(&codec)));
    EXPECT_EQ(3u, codec->AddRef());
    EXPECT_EQ(2u, transform->Release());
  }
  EXPECT_EQ(before, ReadModuleObjectCount());
}

TEST(TransformObject, HasOneInputAndOneOutputStream) {
  ComRef<IMFTransform> transform(NewTransform());
  DWORD a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(S_OK, transform->GetStreamLimits(&a, &b, &c, &d));
  EXPECT_EQ(1u, a);
  EXPECT_EQ(1u, b);
  EXPECT_EQ(1u, c);
  EXPECT_EQ(1u, d);
  EXPECT_EQ(E_POINTER, transform->GetStreamLimits(&a, &b, &c, nullptr));
  EXPECT_EQ(S_OK, transform->GetStreamCount(&a, &b));
  EXPECT_EQ(1u, a);
  EXPECT_EQ(1u, b);
  EXPECT_EQ(E_POINTER, transform->GetStreamCount(nullptr, &b));

  MFT_INPUT_STREAM_INFO input = {};
  input.cbSize = 99;
  EXPECT_EQ(S_OK, transform->GetInputStreamInfo(0, &input));
  EXPECT_EQ(3u, input.dwFlags);  // whole samples, single sample per buffer
  EXPECT_EQ(0u, input.cbSize);   // no input type yet
  EXPECT_EQ(0, input.hnsMaxLatency);
  EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, transform->GetInputStreamInfo(1, &input));
  EXPECT_EQ(E_POINTER, transform->GetInputStreamInfo(0, nullptr));

  MFT_OUTPUT_STREAM_INFO output = {};
  output.cbSize = 99;
  EXPECT_EQ(S_OK, transform->GetOutputStreamInfo(0, &output));
  EXPECT_EQ(3u, output.dwFlags);  // and the host provides the samples
  EXPECT_EQ(0u, output.cbSize);
  EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, transform->GetOutputStreamInfo(1, &output));
  EXPECT_EQ(E_POINTER, transform->GetOutputStreamInfo(0, nullptr));
}

TEST(TransformObject, LeavesDynamicStreamMethodsUnimplemented) {
  ComRef<IMFTransform> transform(NewTransform());
  DWORD ids[1];
  IMFAttributes *attributes = reinterpret_cast<IMFAttributes *>(1);
  EXPECT_EQ(E_NOTIMPL, transform->GetStreamIDs(1, ids, 1, ids));
  EXPECT_EQ(E_NOTIMPL, transform->GetInputStreamAttributes(0, &attributes));
  EXPECT_EQ(E_NOTIMPL, transform->GetOutputStreamAttributes(0, nullptr));
  EXPECT_EQ(E_NOTIMPL, transform->DeleteInputStream(0));
  EXPECT_EQ(E_NOTIMPL, transform->AddInputStreams(1, ids));
  EXPECT_EQ(E_NOTIMPL, transform->SetOutputBounds(0, 1));
  EXPECT_EQ(E_NOTIMPL, transform->ProcessEvent(0, nullptr));
}

TEST(TransformObject, HandsOutItsStoreWhichKeepsWorkingAfterTheTransformIsGone) {
  IMFAttributes *store = nullptr;
  const LONG before = ReadModuleObjectCount();
  {
    ComRef<IMFTransform> transform(NewTransform());
    EXPECT_EQ(E_POINTER, transform->GetAttributes(nullptr));
    ASSERT_EQ(S_OK, transform->GetAttributes(&store));
    UINT32 mode = 9;
    EXPECT_EQ(S_OK, store->GetUINT32(MJPEGSamplingAttribute, &mode));
    EXPECT_EQ(0u, mode);  // written by the constructor
  }
  // The host's reference keeps the store, and the module, alive; sets no
  // longer notify anyone.
  EXPECT_EQ(before + 1, ReadModuleObjectCount());
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, 7));
  UINT32 mode = 0;
  EXPECT_EQ(S_OK, store->GetUINT32(MJPEGSamplingAttribute, &mode));
  EXPECT_EQ(7u, mode);
  store->Release();
  EXPECT_EQ(before, ReadModuleObjectCount());
}

class SamplingAttributeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transform = NewTransform();
    ASSERT_EQ(S_OK, transform->GetAttributes(&store));
  }
  void TearDown() override {
    store->Release();
    transform->Release();
  }
  UINT32 Stored() {
    UINT32 value = 99;
    EXPECT_EQ(S_OK, store->GetUINT32(MJPEGSamplingAttribute, &value));
    return value;
  }
  IMFTransform *transform = nullptr;
  IMFAttributes *store = nullptr;
};

TEST_F(SamplingAttributeTest, AdoptsValidModesAndPutsBackInvalidOnes) {
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_422));
  EXPECT_EQ(1u, Seam::SamplingMode(transform));
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_411));
  EXPECT_EQ(2u, Seam::SamplingMode(transform));
  // An invalid value succeeds at the store but is replaced by the current mode.
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, 3));
  EXPECT_EQ(2u, Seam::SamplingMode(transform));
  EXPECT_EQ(2u, Stored());
  // An unrelated attribute notifies too and changes nothing.
  const GUID other = {0x42, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(S_OK, store->SetUINT32(other, 1));
  EXPECT_EQ(2u, Seam::SamplingMode(transform));
}

TEST_F(SamplingAttributeTest, AMissingOrMistypedAttributeReadsAs444AtTheNextSet) {
  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_422);
  ASSERT_EQ(1u, Seam::SamplingMode(transform));
  // A delete does not notify: the mode stays until the next set of any item.
  EXPECT_EQ(S_OK, store->DeleteItem(MJPEGSamplingAttribute));
  EXPECT_EQ(1u, Seam::SamplingMode(transform));
  const GUID other = {0x43, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  store->SetUINT32(other, 1);
  EXPECT_EQ(0u, Seam::SamplingMode(transform));

  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_411);
  ASSERT_EQ(2u, Seam::SamplingMode(transform));
  EXPECT_EQ(S_OK, store->SetUINT64(MJPEGSamplingAttribute, SAMPLING_411));
  EXPECT_EQ(0u, Seam::SamplingMode(transform));
}

TEST_F(SamplingAttributeTest, WhileStreamingEveryChangeIsPutBack) {
  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_422);
  Seam::SetStreaming(transform, true);
  EXPECT_EQ(S_OK, store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_411));
  EXPECT_EQ(1u, Seam::SamplingMode(transform));
  EXPECT_EQ(1u, Stored());
  store->DeleteItem(MJPEGSamplingAttribute);
  store->SetUINT32(MJPEGSamplingAttribute, 0);
  EXPECT_EQ(1u, Stored());
  Seam::SetStreaming(transform, false);
  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_444);
  EXPECT_EQ(0u, Seam::SamplingMode(transform));
}

TEST_F(SamplingAttributeTest, AHostLockAroundSeveralSetsDeliversOneChange) {
  store->LockStore();
  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_411);
  store->SetUINT32(MJPEGSamplingAttribute, 7);
  store->SetUINT32(MJPEGSamplingAttribute, SAMPLING_422);
  EXPECT_EQ(0u, Seam::SamplingMode(transform));  // nothing delivered yet
  store->UnlockStore();
  EXPECT_EQ(1u, Seam::SamplingMode(transform));
}

class CodecSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    transform = NewTransform();
    ASSERT_EQ(S_OK, transform->QueryInterface(IID_ICodecAPI, reinterpret_cast<void **>(&codec)));
  }
  void TearDown() override {
    codec->Release();
    transform->Release();
  }
  static VARIANT UI4(UINT32 value) {
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_UI4;
    variant.ulVal = value;
    return variant;
  }
  UINT32 QualityOf(const GUID &api) {
    VARIANT value = UI4(12345);
    EXPECT_EQ(S_OK, codec->GetValue(&api, &value));
    EXPECT_EQ(VT_UI4, value.vt);
    return value.ulVal;
  }
  IMFTransform *transform = nullptr;
  ICodecAPI *codec = nullptr;
};

const GUID UnknownApi = {0x77, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

TEST_F(CodecSettingsTest, KnowsTwoQualityNamesAndTheRateControlMode) {
  struct Case {
    const GUID *api;
    HRESULT supported, modifiable;
  };
  const Case cases[] = {{&CODECAPI_AVEncCommonQuality, S_OK, S_OK},
                        {&CODECAPI_AVEncCommonQualityVsSpeed, S_OK, S_OK},
                        {&CODECAPI_AVEncCommonRateControlMode, S_OK, S_FALSE},
                        {&UnknownApi, S_FALSE, S_FALSE}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.supported, codec->IsSupported(c.api));
    EXPECT_EQ(c.modifiable, codec->IsModifiable(c.api));
  }
  Seam::SetStreaming(transform, true);
  for (const Case &c : cases) EXPECT_EQ(S_FALSE, codec->IsModifiable(c.api));
}

TEST_F(CodecSettingsTest, QualityIsOneValueUnderTwoNames) {
  EXPECT_EQ(85u, QualityOf(CODECAPI_AVEncCommonQuality));
  VARIANT value = UI4(40);
  EXPECT_EQ(S_OK, codec->SetValue(&CODECAPI_AVEncCommonQualityVsSpeed, &value));
  EXPECT_EQ(40u, QualityOf(CODECAPI_AVEncCommonQuality));
  EXPECT_EQ(40u, Seam::Quality(transform));
  // The value is read as an unsigned 32-bit number whatever the tag says.
  value.vt = VT_I4;
  value.ulVal = 100;
  EXPECT_EQ(S_OK, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  EXPECT_EQ(100u, QualityOf(CODECAPI_AVEncCommonQualityVsSpeed));
  value = UI4(0);
  EXPECT_EQ(S_OK, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  EXPECT_EQ(0u, QualityOf(CODECAPI_AVEncCommonQuality));
}

TEST_F(CodecSettingsTest, SetValueRefusesOutOfRangeAndStreamingChanges) {
  VARIANT value = UI4(101);
  EXPECT_EQ(E_INVALIDARG, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  value = UI4(0xFFFFFFFF);
  EXPECT_EQ(E_INVALIDARG, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  Seam::SetStreaming(transform, true);
  value = UI4(101);
  EXPECT_EQ(E_INVALIDARG, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  value = UI4(100);
  EXPECT_EQ(E_FAIL, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));
  EXPECT_EQ(85u, QualityOf(CODECAPI_AVEncCommonQuality));
  Seam::SetStreaming(transform, false);
  EXPECT_EQ(S_OK, codec->SetValue(&CODECAPI_AVEncCommonQuality, &value));

  EXPECT_EQ(E_FAIL, codec->SetValue(&CODECAPI_AVEncCommonRateControlMode, &value));
  EXPECT_EQ(E_NOTIMPL, codec->SetValue(&UnknownApi, &value));
  EXPECT_EQ(E_POINTER, codec->SetValue(&CODECAPI_AVEncCommonQuality, nullptr));
}

TEST_F(CodecSettingsTest, ReportsRangeModeAndTheUnimplementedMethods) {
  VARIANT minimum = UI4(9), maximum = UI4(9), step = UI4(9);
  EXPECT_EQ(S_OK, codec->GetParameterRange(&CODECAPI_AVEncCommonQualityVsSpeed, &minimum, &maximum, &step));
  EXPECT_EQ(VT_UI4, minimum.vt);
  EXPECT_EQ(0u, minimum.ulVal);
  EXPECT_EQ(VT_UI4, maximum.vt);
  EXPECT_EQ(100u, maximum.ulVal);
  EXPECT_EQ(VT_UI4, step.vt);
  EXPECT_EQ(1u, step.ulVal);
  EXPECT_EQ(E_INVALIDARG, codec->GetParameterRange(&CODECAPI_AVEncCommonRateControlMode, &minimum, &maximum, &step));
  EXPECT_EQ(E_POINTER, codec->GetParameterRange(&CODECAPI_AVEncCommonQuality, nullptr, &maximum, &step));

  VARIANT mode = UI4(0);
  EXPECT_EQ(S_OK, codec->GetValue(&CODECAPI_AVEncCommonRateControlMode, &mode));
  EXPECT_EQ(VT_UI4, mode.vt);
  EXPECT_EQ(3u, mode.ulVal);  // eAVEncCommonRateControlMode_Quality
  EXPECT_EQ(E_NOTIMPL, codec->GetValue(&UnknownApi, &mode));
  EXPECT_EQ(E_POINTER, codec->GetValue(&CODECAPI_AVEncCommonQuality, nullptr));

  VARIANT *values = nullptr;
  ULONG count = 0;
  EXPECT_EQ(E_INVALIDARG, codec->GetParameterValues(&CODECAPI_AVEncCommonQuality, &values, &count));
  EXPECT_EQ(E_NOTIMPL, codec->GetDefaultValue(&CODECAPI_AVEncCommonQuality, &mode));
  GUID *changed = nullptr;
  EXPECT_EQ(E_NOTIMPL, codec->RegisterForEvent(&CODECAPI_AVEncCommonQuality, 0));
  EXPECT_EQ(E_NOTIMPL, codec->UnregisterForEvent(&CODECAPI_AVEncCommonQuality));
  EXPECT_EQ(E_NOTIMPL, codec->SetAllDefaults());
  EXPECT_EQ(E_NOTIMPL, codec->SetValueWithNotify(&CODECAPI_AVEncCommonQuality, &mode, &changed, &count));
  EXPECT_EQ(E_NOTIMPL, codec->SetAllDefaultsWithNotify(&changed, &count));
  EXPECT_EQ(E_NOTIMPL, codec->GetAllSettings(nullptr));
  EXPECT_EQ(E_NOTIMPL, codec->SetAllSettings(nullptr));
  EXPECT_EQ(E_NOTIMPL, codec->SetAllSettingsWithNotify(nullptr, &changed, &count));
}
