// Self-registration through the module's exports: the class keys, the
// transform record that MFTEnum reads, the type library, and their removal.
#include <windows.h>
#include <mfapi.h>
#include <oleauto.h>

#include <cwchar>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/ids.h"
#include "tests/server/loaded_module.h"
#include "tests/server/registry_reader.h"

namespace {

const char ClassKey[] = "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}";
const char ServerKey[] = "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}\\InprocServer32";
// A neighbour that unregistration must leave alone.
const char NeighbourKey[] = "CLSID\\{0D1E2F3A-4B5C-4D6E-8F70-8192A3B4C5D6}";

class RegistrationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MFStartup(MF_VERSION, MFSTARTUP_FULL); }
  static void TearDownTestSuite() { MFShutdown(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Server.Load());
    ASSERT_EQ(Server.UnregisterServer(), S_OK);
  }
  void TearDown() override {
    Server.UnregisterServer();
    RegDeleteTreeA(HKEY_CLASSES_ROOT, NeighbourKey);
  }

  // The classes MFTEnum finds among the video encoders for the given types.
  static std::vector<CLSID> Encoders(const GUID *inputSubtype, const GUID *outputSubtype) {
    MFT_REGISTER_TYPE_INFO input = {MFMediaType_Video, inputSubtype ? *inputSubtype : GUID_NULL};
    MFT_REGISTER_TYPE_INFO output = {MFMediaType_Video, outputSubtype ? *outputSubtype : GUID_NULL};
    CLSID *classes = nullptr;
    UINT32 count = 0;
    HRESULT hr = MFTEnum(MFT_CATEGORY_VIDEO_ENCODER, 0, inputSubtype ? &input : nullptr,
                         outputSubtype ? &output : nullptr, nullptr, &classes, &count);
    EXPECT_EQ(hr, S_OK);
    std::vector<CLSID> found(classes, classes + count);
    CoTaskMemFree(classes);
    return found;
  }
  static bool FindsEncoder(const GUID *inputSubtype, const GUID *outputSubtype) {
    for (const CLSID &clsid : Encoders(inputSubtype, outputSubtype))
      if (IsEqualCLSID(clsid, CLSID_TMFEncMJPEG)) return true;
    return false;
  }
  static bool TypeLibraryRegistered() {
    ITypeLib *library = nullptr;
    if (FAILED(LoadRegTypeLib(LIBID_TMFEncMJPEGLib, 1, 0, 0, &library))) return false;
    library->Release();
    return true;
  }

  LoadedModule Server;
};

TEST_F(RegistrationTest, WritesTheClassKeys) {
  ASSERT_EQ(Server.RegisterServer(), S_OK);
  char modulePath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(Server.Module, modulePath, MAX_PATH), 0u);

  std::map<std::string, RegistryValue> classValues = ReadValues(HKEY_CLASSES_ROOT, ClassKey);
  std::map<std::string, RegistryValue> expectedClass = {{"", StringValue("TULM MF MJPEG Encoder")}};
  EXPECT_EQ(classValues, expectedClass);
  EXPECT_EQ(ReadSubkeys(HKEY_CLASSES_ROOT, ClassKey), std::vector<std::string>{"InprocServer32"});

  std::map<std::string, RegistryValue> serverValues = ReadValues(HKEY_CLASSES_ROOT, ServerKey);
  std::map<std::string, RegistryValue> expectedServer = {{"", StringValue(modulePath)},
                                                         {"ThreadingModel", StringValue("Both")}};
  EXPECT_EQ(serverValues, expectedServer);
  EXPECT_TRUE(ReadSubkeys(HKEY_CLASSES_ROOT, ServerKey).empty());
}

TEST_F(RegistrationTest, WritesTheTransformRecord) {
  ASSERT_FALSE(FindsEncoder(nullptr, &MFVideoFormat_MJPG));
  ASSERT_EQ(Server.RegisterServer(), S_OK);

  EXPECT_TRUE(FindsEncoder(nullptr, &MFVideoFormat_MJPG));
  EXPECT_TRUE(FindsEncoder(&MFVideoFormat_RGB24, &MFVideoFormat_MJPG));
  EXPECT_TRUE(FindsEncoder(&MFVideoFormat_YUY2, nullptr));
  EXPECT_TRUE(FindsEncoder(&MFVideoFormat_UYVY, &MFVideoFormat_MJPG));
  EXPECT_FALSE(FindsEncoder(&MFVideoFormat_NV12, &MFVideoFormat_MJPG));
  EXPECT_FALSE(FindsEncoder(&MFVideoFormat_RGB24, &MFVideoFormat_RGB24));

  LPWSTR name = nullptr;
  MFT_REGISTER_TYPE_INFO *inputs = nullptr;
  MFT_REGISTER_TYPE_INFO *outputs = nullptr;
  UINT32 inputCount = 0;
  UINT32 outputCount = 0;
  IMFAttributes *attributes = nullptr;
  ASSERT_EQ(MFTGetInfo(CLSID_TMFEncMJPEG, &name, &inputs, &inputCount, &outputs, &outputCount, &attributes), S_OK);
  EXPECT_STREQ(name, L"TULM MF MJPEG Encoder");
  const GUID *expectedInputs[] = {&MFVideoFormat_RGB24, &MFVideoFormat_YUY2, &MFVideoFormat_UYVY};
  ASSERT_EQ(inputCount, 3u);
  for (UINT32 i = 0; i < inputCount; ++i) {
    EXPECT_TRUE(IsEqualGUID(inputs[i].guidMajorType, MFMediaType_Video)) << i;
    EXPECT_TRUE(IsEqualGUID(inputs[i].guidSubtype, *expectedInputs[i])) << i;
  }
  ASSERT_EQ(outputCount, 1u);
  EXPECT_TRUE(IsEqualGUID(outputs[0].guidMajorType, MFMediaType_Video));
  EXPECT_TRUE(IsEqualGUID(outputs[0].guidSubtype, MFVideoFormat_MJPG));
  UINT32 attributeCount = 0;
  if (attributes != nullptr) {
    attributes->GetCount(&attributeCount);
    attributes->Release();
  }
  EXPECT_EQ(attributeCount, 0u);
  CoTaskMemFree(name);
  CoTaskMemFree(inputs);
  CoTaskMemFree(outputs);
}

TEST_F(RegistrationTest, RegistersTheTypeLibraryFromTheModule) {
  ASSERT_FALSE(TypeLibraryRegistered());
  ASSERT_EQ(Server.RegisterServer(), S_OK);
  ASSERT_TRUE(TypeLibraryRegistered());
  char modulePath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(Server.Module, modulePath, MAX_PATH), 0u);
  // Language-neutral, 32-bit, found in the module itself.
  std::map<std::string, RegistryValue> values =
      ReadValues(HKEY_CLASSES_ROOT, "TypeLib\\{D045A9D1-E8CD-42A2-9BBA-3A4B4587164D}\\1.0\\0\\win32");
  EXPECT_EQ(values[""], StringValue(modulePath));

  ITypeLib *library = nullptr;
  ASSERT_EQ(LoadRegTypeLib(LIBID_TMFEncMJPEGLib, 1, 0, 0, &library), S_OK);
  TLIBATTR *attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_TMFEncMJPEGLib));
  EXPECT_EQ(attributes->syskind, SYS_WIN32);
  library->ReleaseTLibAttr(attributes);
  library->Release();
}

TEST_F(RegistrationTest, UnregisterRemovesEverythingAndOnlyThat) {
  HKEY neighbour = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, NeighbourKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &neighbour,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(neighbour);
  ASSERT_EQ(Server.RegisterServer(), S_OK);
  ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ServerKey));

  EXPECT_EQ(Server.UnregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey));
  EXPECT_FALSE(FindsEncoder(nullptr, &MFVideoFormat_MJPG));
  EXPECT_FALSE(TypeLibraryRegistered());
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, NeighbourKey));

  // Nothing left to remove is no failure.
  EXPECT_EQ(Server.UnregisterServer(), S_OK);
  // And registration works again after it.
  EXPECT_EQ(Server.RegisterServer(), S_OK);
  EXPECT_TRUE(FindsEncoder(nullptr, &MFVideoFormat_MJPG));
}

}  // namespace
