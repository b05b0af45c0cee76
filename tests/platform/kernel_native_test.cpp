// Kernel stand-ins of the native layer that have test seams: drive folders,
// share modes, the fake clock, debugger output.
#include <gtest/gtest.h>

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
