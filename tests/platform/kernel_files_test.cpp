// File pointer and end of file as the kernel documents them. Runs in both
// builds: under Wine the same cases hold against the real kernel.
#include <gtest/gtest.h>

#include <string>

#include "tests/trace/trace_test_support.h"

namespace {

HANDLE OpenForBoth(const std::wstring& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

LONGLONG SizeOf(HANDLE file) {
  LARGE_INTEGER size;
  size.QuadPart = -1;
  GetFileSizeEx(file, &size);
  return size.QuadPart;
}

TEST(KernelFilePointer, SetFilePointerMovesAsDocumented) {
  TraceScratchFolder folder("file-pointer");
  HANDLE file = OpenForBoth(folder.Path(L"p.bin"), CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));

  EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
  // Before the start: fails and leaves the pointer.
  EXPECT_EQ(SetFilePointer(file, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 6u);

  // With the high half: 64-bit distances, and a low half of 0xFFFFFFFF that
  // is a position, told from a failure by the error.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
  EXPECT_EQ(high, 1);
  high = 0;
  SetLastError(ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(high, 0);
  EXPECT_EQ(SizeOf(file), 10) << "moving the pointer does not grow the file";
  CloseHandle(file);
}

TEST(KernelFilePointer, SetEndOfFileCutsAndExtendsAtThePointer) {
  TraceScratchFolder folder("end-of-file");
  const std::wstring path = folder.Path(L"e.bin");
  HANDLE file = OpenForBoth(path, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "0123456789", 10, &written, nullptr));
  ASSERT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  ASSERT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(SizeOf(file), 4);
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 4u) << "the pointer stays";
  ASSERT_EQ(SetFilePointer(file, 4096, nullptr, FILE_BEGIN), 4096u);
  ASSERT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(SizeOf(file), 4096);
  CloseHandle(file);

  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetEndOfFile(reader)) << "needs write access";
  CloseHandle(reader);
}

}  // namespace
