// Self-registration when parts of it fail: the type library that cannot be
// registered (a message box, and still success) and a module path too long
// for its buffer. Needs the stand-in layer's failure seams and records.
#include <windows.h>
#include <mfapi.h>
#include <oleauto.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_test_records.h"
#include "server/ids.h"
#include "server/type_library.h"
#include "tests/server/loaded_module.h"
#include "tests/server/registry_reader.h"

namespace {

bool FindsEncoder() {
  MFT_REGISTER_TYPE_INFO output = {MFMediaType_Video, MFVideoFormat_MJPG};
  CLSID *classes = nullptr;
  UINT32 count = 0;
  if (FAILED(MFTEnum(MFT_CATEGORY_VIDEO_ENCODER, 0, nullptr, &output, nullptr, &classes, &count))) return false;
  bool found = false;
  for (UINT32 i = 0; i < count; ++i) found = found || IsEqualCLSID(classes[i], CLSID_TMFEncMJPEG);
  CoTaskMemFree(classes);
  return found;
}

class RegistrationFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformTestRegistryClear();
    PlatformTestTakeMessageBoxes();
  }
  void TearDown() override {
    PlatformTestFailTypeLibraries(S_OK);
    PlatformTestRegistryClear();
  }
};

TEST_F(RegistrationFailuresTest, TypeLibraryFailureIsShownAndDoesNotFailRegistration) {
  LoadedModule server;
  ASSERT_NO_FATAL_FAILURE(server.Load());
  PlatformTestFailTypeLibraries(TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(server.RegisterServer(), S_OK);

  char modulePath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(server.Module, modulePath, MAX_PATH), 0u);
  std::vector<PlatformTestMessageBox> boxes = PlatformTestTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, std::string("Failed to register type library: ") + modulePath);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
  // Everything but the type library is in place.
  EXPECT_TRUE(FindsEncoder());
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}\\InprocServer32"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{D045A9D1-E8CD-42A2-9BBA-3A4B4587164D}"));
  EXPECT_EQ(server.UnregisterServer(), S_OK);
}

TEST_F(RegistrationFailuresTest, RegisterTypeLibFromFileReturnsTheFailure) {
  const WCHAR missing[] = L"/nonexistent/folder/TMFEncMJPEG.tlb";
  HRESULT hr = RegisterTypeLibFromFile(missing);
  EXPECT_TRUE(FAILED(hr));
  std::vector<PlatformTestMessageBox> boxes = PlatformTestTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to register type library: /nonexistent/folder/TMFEncMJPEG.tlb");

  // The failure comes back as the type-library call gave it.
  PlatformTestFailTypeLibraries(E_ACCESSDENIED);
  EXPECT_EQ(RegisterTypeLibFromFile(missing), E_ACCESSDENIED);
  EXPECT_EQ(PlatformTestTakeMessageBoxes().size(), 1u);
}

// A copy of the module in a folder whose path, with the file name, does not
// fit the 260-character buffer.
std::string CopyModuleToLongPath() {
  std::string folder = testing::TempDir();
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += "registration-long-path";
  mkdir(folder.c_str(), 0777);
  while (folder.size() < MAX_PATH) {
    folder += "/a-folder-with-a-long-name-for-the-module";
    mkdir(folder.c_str(), 0777);
  }
  std::string target = folder + "/TMFEncMJPEG.so";
  FILE *in = fopen(ModulePath(), "rb");
  FILE *out = fopen(target.c_str(), "wb");
  if (in == nullptr || out == nullptr) return std::string();
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0) fwrite(buffer, 1, n, out);
  fclose(in);
  fclose(out);
  return target;
}

TEST_F(RegistrationFailuresTest, ModulePathFillingItsBufferFailsRegistration) {
  std::string path = CopyModuleToLongPath();
  ASSERT_FALSE(path.empty());
  ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
  HMODULE module = LoadLibraryA(path.c_str());
  ASSERT_NE(module, nullptr);
  auto registerServer = ExportOf<DllRegisterServerFunction>(module, "DllRegisterServer");
  auto unregisterServer = ExportOf<DllUnregisterServerFunction>(module, "DllUnregisterServer");
  ASSERT_NE(registerServer, nullptr);

  EXPECT_EQ(registerServer(), E_FAIL);
  // A cut path is never written, and nothing after the class keys happens.
  std::map<std::string, RegistryValue> values =
      ReadValues(HKEY_CLASSES_ROOT, "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}\\InprocServer32");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}"));
  EXPECT_EQ(values.count(""), 0u);
  EXPECT_FALSE(FindsEncoder());
  EXPECT_TRUE(PlatformTestTakeMessageBoxes().empty());
  EXPECT_EQ(unregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\{D9C14788-6108-4DB4-A076-2A12A3A2AD08}"));
}

}  // namespace
