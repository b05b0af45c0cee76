// Code-page conversion as the SDK defines it. Runs against the real kernel too.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KernelStrings, Utf8RoundTripWithTerminatorAndMeasuring) {
  const WCHAR wide[] = L"a\u00e9\u20ac";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  EXPECT_EQ(bytes, 1 + 2 + 3 + 1);
  char narrow[16];
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr), bytes);
  EXPECT_STREQ(narrow, "a\xC3\xA9\xE2\x82\xAC");
  WCHAR back[8];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, narrow, -1, back, 8), 4);
  EXPECT_STREQ(back, wide);
  // A count without the terminator converts no terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, narrow, 3, back, 8), 2);
}

TEST(KernelStrings, AnsiCodePage1252AndErrors) {
  char narrow[8];
  BOOL usedDefault = FALSE;
  ASSERT_EQ(WideCharToMultiByte(1252, 0, L"\u20ac\u0416", 2, narrow, sizeof narrow, nullptr, &usedDefault), 2);
  EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0x80);
  EXPECT_EQ(narrow[1], '?');
  EXPECT_TRUE(usedDefault);
  WCHAR wide[4];
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "\x80", 1, wide, 4), 1);
  EXPECT_EQ(wide[0], static_cast<WCHAR>(0x20AC));

  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, narrow, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

}  // namespace
