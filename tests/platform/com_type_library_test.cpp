// The type-library stand-in: loading a library's attributes from a .tlb or from a module
// that carries one, its empty membership, registration and unregistration.
#include <windows.h>
#include <oleauto.h>
#include <platform_test_records.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const GUID kLibraryId = {0x5c1e7a3b, 0x90d2, 0x4f6e, {0x8a, 0x41, 0x3b, 0x7d, 0x2c, 0x9e, 0x0f, 0x15}};

std::wstring Wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }

std::vector<char> ReadFile(const char *path) {
  std::vector<char> bytes;
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back((char)c);
  std::fclose(f);
  return bytes;
}

void WriteFile(const std::string &path, const std::vector<char> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

void ExpectLayerTestLibrary(ITypeLib *library) {
  TLIBATTR *attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, kLibraryId));
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  EXPECT_EQ(attributes->lcid, 0u);
  EXPECT_EQ(attributes->syskind, SYS_WIN32);
  library->ReleaseTLibAttr(attributes);
  BSTR name = nullptr, help = nullptr;
  ASSERT_EQ(library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"LayerTestLib");
  EXPECT_STREQ(help, L"Layer Test Library");
  SysFreeString(name);
  SysFreeString(help);
  // No members: every type-info question finds nothing.
  EXPECT_EQ(library->GetTypeInfoCount(), 0u);
  ITypeInfo *info = reinterpret_cast<ITypeInfo *>(1);
  EXPECT_EQ(library->GetTypeInfoOfGuid(kLibraryId, &info), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(library->GetTypeInfo(0, &info), TYPE_E_ELEMENTNOTFOUND);
}

TEST(ComTypeLibraryTest, LoadsTheLibraryOfATypeLibraryFileOrAModuleThatCarriesOne) {
  ITypeLib *library = nullptr;
  ASSERT_EQ(LoadTypeLib(Wide(LAYER_TEST_TLB).c_str(), &library), S_OK);
  ExpectLayerTestLibrary(library);
  library->Release();

  std::vector<char> module(4096, '\x7f');
  std::vector<char> tlb = ReadFile(LAYER_TEST_TLB);
  ASSERT_FALSE(tlb.empty());
  module.insert(module.end(), tlb.begin(), tlb.end());
  std::string modulePath = std::string(LAYER_TEST_TLB) + ".module";
  WriteFile(modulePath, module);
  ASSERT_EQ(LoadTypeLib(Wide(modulePath).c_str(), &library), S_OK);
  ExpectLayerTestLibrary(library);
  library->Release();

  std::string plainPath = std::string(LAYER_TEST_TLB) + ".plain";
  WriteFile(plainPath, std::vector<char>(4096, 'M'));
  library = reinterpret_cast<ITypeLib *>(1);
  EXPECT_EQ(LoadTypeLib(Wide(plainPath).c_str(), &library), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(library, nullptr);
  EXPECT_EQ(LoadTypeLib(L"/nonexistent/library.tlb", &library), TYPE_E_CANTLOADLIBRARY);
}

TEST(ComTypeLibraryTest, RegistrationWritesTheLibraryKeysAndUnregistrationRemovesThem) {
  UnRegisterTypeLib(kLibraryId, 1, 0, 0, SYS_WIN32);
  ITypeLib *library = nullptr;
  std::wstring path = Wide(LAYER_TEST_TLB);
  ASSERT_EQ(LoadTypeLib(path.c_str(), &library), S_OK);
  ASSERT_EQ(RegisterTypeLib(library, &path[0], nullptr), S_OK);
  library->Release();

  const std::string key = "TypeLib\\{5C1E7A3B-90D2-4F6E-8A41-3B7D2C9E0F15}\\1.0";
  HKEY win32 = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (key + "\\0\\win32").c_str(), 0, KEY_READ, &win32), ERROR_SUCCESS);
  char stored[1024];
  DWORD size = sizeof(stored);
  ASSERT_EQ(RegQueryValueExA(win32, nullptr, nullptr, nullptr, (BYTE *)stored, &size), ERROR_SUCCESS);
  EXPECT_STREQ(stored, LAYER_TEST_TLB);
  RegCloseKey(win32);
  std::string dump = PlatformTestRegistryDump();
  EXPECT_NE(dump.find("HKEY_CLASSES_ROOT\\" + key + "\n  @ = REG_SZ \"Layer Test Library\""), std::string::npos)
      << dump;
  EXPECT_NE(dump.find(key + "\\FLAGS\n  @ = REG_SZ \"0\""), std::string::npos) << dump;

  ASSERT_EQ(LoadRegTypeLib(kLibraryId, 1, 0, 0x409, &library), S_OK);
  ExpectLayerTestLibrary(library);
  library->Release();

  ASSERT_EQ(UnRegisterTypeLib(kLibraryId, 1, 0, 0, SYS_WIN32), S_OK);
  EXPECT_EQ(PlatformTestRegistryDump().find("5C1E7A3B"), std::string::npos);
  EXPECT_EQ(UnRegisterTypeLib(kLibraryId, 1, 0, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
  EXPECT_EQ(LoadRegTypeLib(kLibraryId, 1, 0, 0, &library), TYPE_E_LIBNOTREGISTERED);
}

TEST(ComTypeLibraryTest, InjectedFailureStopsLoadingAndRegistering) {
  ITypeLib *library = nullptr;
  PlatformTestFailTypeLibraries(TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(Wide(LAYER_TEST_TLB).c_str(), &library), TYPE_E_CANTLOADLIBRARY);
  PlatformTestFailTypeLibraries(S_OK);
  ASSERT_EQ(LoadTypeLib(Wide(LAYER_TEST_TLB).c_str(), &library), S_OK);
  PlatformTestFailTypeLibraries(TYPE_E_REGISTRYACCESS);
  std::wstring path = Wide(LAYER_TEST_TLB);
  EXPECT_EQ(RegisterTypeLib(library, &path[0], nullptr), TYPE_E_REGISTRYACCESS);
  PlatformTestFailTypeLibraries(S_OK);
  library->Release();
}

}  // namespace
