// Kernel stand-ins of the native layer that have test seams: drive folders,
// share modes, the fake clock, debugger output.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <thread>

#include "tests/trace/trace_test_support.h"

namespace {

TEST(KernelFiles, DrivePathsLiveUnderTheDriveRoot) {
  ScratchDrive drive("files");
  HANDLE file = CreateFileW(L"C:\\notes.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "hello", 5, &written, nullptr));
  CloseHandle(file);
  EXPECT_EQ(ReadWholeFile(drive.Path("notes.txt")), "hello");
  EXPECT_EQ(GetFileAttributesW(L"c:\\notes.txt") & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_EQ(GetFileAttributesW(L"c:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST(KernelFiles, OpenResultsAsOnWindows) {
  ScratchDrive drive("open");
  ASSERT_TRUE(CreateDirectoryW(L"c:\\dir", nullptr));
  EXPECT_FALSE(CreateDirectoryW(L"c:\\dir", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  struct Case {
    const WCHAR *path;
    DWORD disposition;
    DWORD error;  // the last error after the call
    bool opens;
  } cases[] = {
      {L"c:\\dir", OPEN_ALWAYS, ERROR_ACCESS_DENIED, false},
      {L"c:\\missing\\f.txt", OPEN_ALWAYS, ERROR_PATH_NOT_FOUND, false},
      {L"c:\\f.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND, false},
      {L"c:\\f.txt", OPEN_ALWAYS, ERROR_SUCCESS, true},
      {L"c:\\f.txt", OPEN_ALWAYS, ERROR_ALREADY_EXISTS, true},
      {L"c:\\f.txt", CREATE_NEW, ERROR_FILE_EXISTS, false},
      {L"c:\\f.txt", CREATE_ALWAYS, ERROR_ALREADY_EXISTS, true},
  };
  for (const Case &c : cases) {
    HANDLE file = CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.disposition;
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.disposition;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

TEST(KernelFiles, ShareModesAreEnforcedAmongTheHandlesOfTheProcess) {
  ScratchDrive drive("share");
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
  } cases[] = {
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, false},  // the first reads
  };
  for (const Case &c : cases) {
    HANDLE first = CreateFileW(L"c:\\s.txt", c.firstAccess, c.firstShare, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileW(L"c:\\s.txt", c.secondAccess, c.secondShare, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second == INVALID_HANDLE_VALUE) EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    else CloseHandle(second);
    CloseHandle(first);
  }
  // Closing the last handle lifts the restriction.
  HANDLE again = CreateFileW(L"c:\\s.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// The documented rules below are not what Wine does here (run as root it
// writes read-only files, and it opens a file whose deletion is pending), so
// they are pinned on the stand-in alone.
TEST(KernelFiles, AReadOnlyFileIsNeitherWrittenNorDeleted) {
  ScratchDrive drive("readonly");
  const std::wstring path = L"c:\\r.bin";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr)) << "the handle that made it writes";
  CloseHandle(file);
  EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);

  for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << disposition;
  }
  HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  EXPECT_TRUE(GetFileSizeEx(reader, &size));
  EXPECT_EQ(size.QuadPart, 3);
  CloseHandle(reader);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_FALSE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelFiles, ADeleteOnCloseFileRefusesNewOpensOnceItsHandleCloses) {
  ScratchDrive drive("deletepending");
  const std::wstring path = L"c:\\d.bin";
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE)
      << "the deletion is pending";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(other);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(KernelFiles, SetFilePointerWithoutTheHighHalfStaysWithin32Bits) {
  ScratchDrive drive("pointer32");
  HANDLE file = CreateFileW(L"c:\\p.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LONG high = 0;
  ASSERT_EQ(SetFilePointer(file, -2, &high, FILE_BEGIN), 0xFFFFFFFEu);
  EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), 0u);  // 0xFFFFFFFF is a position
  EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  high = 0;
  EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_CURRENT), INVALID_SET_FILE_POINTER) << "the pointer stays";
  EXPECT_EQ(high, 0);
  CloseHandle(file);
}

// Sets or clears an environment setting for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char *name, const char *value) : m_name(name) {
    const char *old = getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char *m_name;
  bool m_had = false;
  std::string m_old;
};

TEST(KernelFiles, TheTempPathComesFromTheEnvironmentInWindowsOrder) {
  ScratchDrive drive("temppath");
  ScopedEnvironment tmp("TMP", nullptr), temp("TEMP", nullptr), profile("USERPROFILE", nullptr);
  WCHAR path[264];
  // Nothing set: the Windows directory, which exists as on every system.
  ASSERT_EQ(GetTempPathW(264, path), wcslen(L"C:\\Windows\\"));
  EXPECT_STREQ(path, L"C:\\Windows\\");
  EXPECT_EQ(GetFileAttributesW(path), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  setenv("USERPROFILE", "c:\\Users\\me", 1);
  setenv("TEMP", "d:\\temp\\", 1);
  GetTempPathW(264, path);
  EXPECT_STREQ(path, L"d:\\temp\\") << "TEMP before USERPROFILE; a backslash already there stays single";
  setenv("TMP", "c:\\scratch", 1);
  EXPECT_EQ(GetTempPathW(264, path), 11u);
  EXPECT_STREQ(path, L"c:\\scratch\\") << "TMP first, with a backslash added";
  // A buffer too small: the size needed, with the terminating NUL.
  WCHAR small[4] = {L'x', 0};
  EXPECT_EQ(GetTempPathW(4, small), 12u);
  EXPECT_EQ(small[0], L'x');
}

TEST(KernelFiles, TempFileNamesAreUniqueAndTheirFilesMade) {
  ScratchDrive drive("tempname");
  ASSERT_TRUE(CreateDirectoryW(L"c:\\t", nullptr));
  WCHAR first[MAX_PATH], second[MAX_PATH];
  const UINT a = GetTempFileNameW(L"c:\\t", L"TUxy", 0, first);
  ASSERT_NE(a, 0u);
  const UINT b = GetTempFileNameW(L"c:\\t\\", L"TUxy", 0, second);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  WCHAR expected[MAX_PATH];
  swprintf(expected, MAX_PATH, L"c:\\t\\TUx%X.TMP", a);
  EXPECT_STREQ(first, expected) << "the folder, three prefix characters, the number in hex";
  EXPECT_EQ(GetFileAttributesW(first) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "the empty file is made";
  EXPECT_NE(GetFileAttributesW(second), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWholeFile(drive.Path("t/") + std::string(first + 5, first + wcslen(first))), "");

  // A number of the caller's: the name alone.
  WCHAR named[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(L"c:\\t", L"Q", 0x1AB, named), 0x1ABu);
  EXPECT_STREQ(named, L"c:\\t\\Q1AB.TMP");
  EXPECT_EQ(GetFileAttributesW(named), INVALID_FILE_ATTRIBUTES);

  struct Case {
    const WCHAR *folder;
    DWORD error;
  } failures[] = {
      {L"c:\\missing", ERROR_PATH_NOT_FOUND},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case &c : failures) {
    EXPECT_EQ(GetTempFileNameW(c.folder, L"TU", 0, named), 0u);
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::wstring deep = L"c:\\" + std::wstring(MAX_PATH - 16, L'd');
  EXPECT_EQ(GetTempFileNameW(deep.c_str(), L"TU", 0, named), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW)) << "no room for the name after the folder";
}

TEST(KernelClock, FakeClockDrivesEveryClockAndSleep) {
  SYSTEMTIME start = {2024, 2, 4, 29, 23, 59, 59, 500};
  PlatformTestSetFakeClock(&start);
  DWORD tick = GetTickCount();
  LARGE_INTEGER counter, frequency, later;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  ASSERT_TRUE(QueryPerformanceCounter(&counter));
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_EQ(now.wHour, 23);
  EXPECT_EQ(now.wMilliseconds, 500);
  EXPECT_EQ(now.wDayOfWeek, 4) << "2024-02-29 was a Thursday";
  Sleep(700);  // advances instead of waiting
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 2024);
  EXPECT_EQ(now.wMonth, 3);
  EXPECT_EQ(now.wDay, 1);
  EXPECT_EQ(now.wHour, 0);
  EXPECT_EQ(now.wSecond, 0);
  EXPECT_EQ(now.wMilliseconds, 200);
  EXPECT_EQ(GetTickCount() - tick, 700u);
  ASSERT_TRUE(QueryPerformanceCounter(&later));
  EXPECT_EQ((later.QuadPart - counter.QuadPart) * 1000 / frequency.QuadPart, 700);
  PlatformTestSetFakeClock(nullptr);
  DWORD realStart = GetTickCount();
  Sleep(20);
  EXPECT_GE(GetTickCount() - realStart, 19u);
}

TEST(KernelDebugOutput, CapturedForTestsWideTextConverted) {
  PlatformTestCaptureDebugOutput(TRUE);
  PlatformTestTakeDebugOutput();
  OutputDebugStringA("narrow ");
  OutputDebugStringW(L"wide");
  EXPECT_EQ(PlatformTestTakeDebugOutput(), "narrow wide");
  EXPECT_EQ(PlatformTestTakeDebugOutput(), "");
  PlatformTestCaptureDebugOutput(FALSE);
}

TEST(KernelThreads, IdsDifferPerThreadAndLastErrorIsPerThread) {
  DWORD mine = GetCurrentThreadId();
  DWORD theirs = 0;
  DWORD theirError = 1;
  SetLastError(ERROR_ACCESS_DENIED);
  std::thread([&] {
    theirs = GetCurrentThreadId();
    theirError = GetLastError();
  }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(theirError, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
