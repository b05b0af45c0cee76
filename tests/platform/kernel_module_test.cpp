// Modules: paths of the executable and of a loaded library, symbol lookup, cut paths.
#include <windows.h>
#include <mfapi.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(KernelModuleTest, LoadedLibraryHasItsPathAndSymbols) {
  HMODULE module = LoadLibraryA(PLATFORM_LIBRARY);
  ASSERT_NE(module, nullptr);
  char path[4096];
  DWORD length = GetModuleFileNameA(module, path, sizeof(path));
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, std::strlen(path));
  EXPECT_NE(std::string(path).find("platform"), std::string::npos) << path;
  FARPROC symbol = GetProcAddress(module, "MFCreateSample");
  EXPECT_EQ(reinterpret_cast<void *>(symbol), reinterpret_cast<void *>(&MFCreateSample));
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

  // An address inside the module names it too: what a module that knows no name of its
  // own passes for its handle.
  char again[4096];
  ASSERT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(reinterpret_cast<void *>(&MFCreateSample)), again,
                               sizeof(again)),
            length);
  EXPECT_STREQ(again, path);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(LoadLibraryA("/nonexistent/library.so"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MOD_NOT_FOUND);
}

TEST(KernelModuleTest, PathThatDoesNotFitIsCutAndReported) {
  char full[4096];
  DWORD length = GetModuleFileNameA(nullptr, full, sizeof(full));
  ASSERT_GT(length, 8u);
  EXPECT_NE(std::string(full).find("kernel_module_test"), std::string::npos) << full;
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), full, sizeof(full)), length);
  char cut[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof(cut)), (DWORD)sizeof(cut));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(cut[7], '\0');
  EXPECT_EQ(std::string(cut), std::string(full, 7));
}

}  // namespace
