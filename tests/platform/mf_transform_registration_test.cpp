// Transform registration: the record MFTRegister keeps, MFTEnum's matching, MFTUnregister.
#include <windows.h>
#include <mfapi.h>

#include <gtest/gtest.h>

namespace {

const CLSID kTransform = {0x7a1c0de5, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};

bool EnumFinds(MFT_REGISTER_TYPE_INFO *input, MFT_REGISTER_TYPE_INFO *output) {
  CLSID *found = nullptr;
  UINT32 count = 0;
  EXPECT_EQ(MFTEnum(MFT_CATEGORY_VIDEO_ENCODER, 0, input, output, nullptr, &found, &count), S_OK);
  bool listed = false;
  for (UINT32 i = 0; i < count; ++i) listed = listed || IsEqualGUID(found[i], kTransform);
  CoTaskMemFree(found);
  return listed;
}

TEST(MfTransformRegistrationTest, RegisteredRecordIsFoundByItsTypesUntilUnregistered) {
  MFTUnregister(kTransform);
  MFT_REGISTER_TYPE_INFO inputs[] = {{MFMediaType_Video, MFVideoFormat_RGB24},
                                     {MFMediaType_Video, MFVideoFormat_YUY2},
                                     {MFMediaType_Video, MFVideoFormat_UYVY}};
  MFT_REGISTER_TYPE_INFO outputs[] = {{MFMediaType_Video, MFVideoFormat_MJPG}};
  WCHAR name[] = L"Layer Test Encoder";
  ASSERT_EQ(MFTRegister(kTransform, MFT_CATEGORY_VIDEO_ENCODER, name, 0, 3, inputs, 1, outputs, nullptr), S_OK);

  LPWSTR storedName = nullptr;
  MFT_REGISTER_TYPE_INFO *storedInputs = nullptr, *storedOutputs = nullptr;
  UINT32 inputCount = 0, outputCount = 0;
  ASSERT_EQ(MFTGetInfo(kTransform, &storedName, &storedInputs, &inputCount, &storedOutputs, &outputCount, nullptr),
            S_OK);
  EXPECT_STREQ(storedName, L"Layer Test Encoder");
  ASSERT_EQ(inputCount, 3u);
  EXPECT_TRUE(IsEqualGUID(storedInputs[2].guidSubtype, MFVideoFormat_UYVY));
  ASSERT_EQ(outputCount, 1u);
  EXPECT_TRUE(IsEqualGUID(storedOutputs[0].guidSubtype, MFVideoFormat_MJPG));
  CoTaskMemFree(storedName);
  CoTaskMemFree(storedInputs);
  CoTaskMemFree(storedOutputs);

  MFT_REGISTER_TYPE_INFO mjpg = {MFMediaType_Video, MFVideoFormat_MJPG};
  MFT_REGISTER_TYPE_INFO yuy2 = {MFMediaType_Video, MFVideoFormat_YUY2};
  MFT_REGISTER_TYPE_INFO rgb32 = {MFMediaType_Video, MFVideoFormat_RGB32};
  EXPECT_TRUE(EnumFinds(nullptr, &mjpg));
  EXPECT_TRUE(EnumFinds(&yuy2, &mjpg));
  EXPECT_FALSE(EnumFinds(&rgb32, nullptr));
  EXPECT_FALSE(EnumFinds(nullptr, &yuy2));

  ASSERT_EQ(MFTUnregister(kTransform), S_OK);
  EXPECT_FALSE(EnumFinds(nullptr, &mjpg));
  EXPECT_TRUE(FAILED(MFTGetInfo(kTransform, &storedName, nullptr, nullptr, nullptr, nullptr, nullptr)));
}

}  // namespace
