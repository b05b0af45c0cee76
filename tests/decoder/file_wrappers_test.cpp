// The file wrappers: how the open flags reach the kernel (seen by what the
// handle and the file then allow), a round trip through a temporary file, the
// delete-on-close file and the failures. Runs in both builds (under Wine
// against the real kernel).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "codec/coefficient_store.h"
#include "decoder/file_wrappers.h"
#include "tests/trace/trace_test_support.h"

namespace {

constexpr char kContent[] = "12345";
constexpr int32_t kContentBytes = 5;

void MakeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, kContent, kContentBytes, &written, nullptr));
  CloseHandle(file);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether a second handle with this access, itself sharing everything but
// delete, can be had while the first is open: what the first one shares.
bool SecondOpens(const std::wstring& path, DWORD access) {
  HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

void Remove(const std::wstring& path) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

TEST(FileWrappers, OpenFlagsChooseAccessAttributesDispositionAndSharing) {
  constexpr int32_t kBoth = kFilePermissionRead | kFilePermissionWrite;
  struct Case {
    const char* name;
    int32_t openFlags, permissionFlags;
    bool existsBefore;
    bool opens;
    bool reads, writes;          // through the handle
    int64_t size;                // at open
    bool sharesRead, sharesWrite;
    bool readOnlyAttribute;      // after the handle is closed
  } cases[] = {
      {"read only", kFileOpenReadOnly, 0, true, true, true, false, kContentBytes, false, false, false},
      {"write only", kFileOpenWriteOnly, 0, true, true, false, true, kContentBytes, false, false, false},
      {"read and write", kFileOpenReadWrite, 0, true, true, true, true, kContentBytes, false, false, false},
      {"access bits 3", 3, kBoth, true, true, true, true, kContentBytes, true, true, false},
      {"read permission shares reading", kFileOpenReadWrite, kFilePermissionRead, true, true, true, true,
       kContentBytes, true, false, false},
      {"write permission shares nothing", kFileOpenReadWrite, kFilePermissionWrite, true, true, true, true,
       kContentBytes, false, false, false},
      {"create makes a file", kFileOpenReadWrite | kFileOpenCreate, kBoth, false, true, true, true, 0, true, true,
       false},
      {"create truncates", kFileOpenWriteOnly | kFileOpenCreate, kBoth, true, true, false, true, 0, true, true,
       false},
      {"create read only", kFileOpenReadOnly | kFileOpenCreate, kFilePermissionRead, false, true, true, false, 0,
       true, false, true},
      {"create before truncate", kFileOpenReadWrite | kFileOpenCreate | kFileOpenTruncate, 0, false, true, true,
       true, 0, false, false, false},
      {"truncate", kFileOpenReadWrite | kFileOpenTruncate, kBoth, true, true, true, true, 0, true, true, false},
      {"truncate needs the file", kFileOpenReadWrite | kFileOpenTruncate, 0, false, false, false, false, 0, false,
       false, false},
      {"open needs the file", kFileOpenReadWrite, kBoth, false, false, false, false, 0, false, false, false},
  };
  TraceScratchFolder folder("open-flags");
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring path = folder.Path(L"f" + std::to_wstring(index++) + L".bin");
    if (c.existsBefore) MakeFile(path);
    HANDLE file = FileOpen(path.c_str(), c.openFlags, c.permissionFlags);
    ASSERT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (!c.opens) {
      // A failed open leaves the file as it was, or absent.
      EXPECT_EQ(Exists(path), c.existsBefore);
      if (c.existsBefore) {
        HANDLE check = FileOpen(path.c_str(), kFileOpenReadOnly, kBoth);
        EXPECT_EQ(FileSize(check, 0), kContentBytes);
        FileClose(check);
      }
      Remove(path);
      continue;
    }
    char byte = 0;
    EXPECT_EQ(FileRead(file, &byte, 1) != -1, c.reads);
    EXPECT_EQ(FileSize(file, 0), c.size);
    EXPECT_EQ(SecondOpens(path, GENERIC_READ), c.sharesRead);
    EXPECT_EQ(SecondOpens(path, GENERIC_WRITE), c.sharesWrite);
    EXPECT_EQ(FileWrite(file, "x", 1), c.writes ? 1 : -1);
    EXPECT_EQ(FileClose(file), 0);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnlyAttribute);
    Remove(path);
  }
}

TEST(FileWrappers, RoundTripThroughATemporaryFile) {
  TraceScratchFolder folder("round-trip");  // natively, the temporary folder is on its drive
  WCHAR name[kTempPathChars];
  ASSERT_EQ(FileTempName(name), 0);
  ASSERT_TRUE(Exists(name)) << "the name's file is made";

  HANDLE file = FileOpen(name, kFileOpenReadWrite, kFilePermissionRead | kFilePermissionWrite);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileSize(file, 0), 0) << "made empty";
  std::vector<char> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
  ASSERT_EQ(FileWrite(file, data.data(), 1000), 1000);
  EXPECT_EQ(FileSize(file, 0), 1000);
  EXPECT_EQ(FileSize(file, -1), 999) << "a distance back from the end";
  EXPECT_EQ(FileSize(file, -1001), 0) << "before the start: the move fails";

  ASSERT_EQ(FileTruncate(file, 600), 0);
  EXPECT_EQ(FileSize(file, 0), 600);
  EXPECT_EQ(FileSize(file, -600), 0) << "back to the start";
  std::vector<char> back(1000, 0);
  ASSERT_EQ(FileRead(file, back.data(), 1000), 600) << "a read stops at the end";
  EXPECT_EQ(0, memcmp(back.data(), data.data(), 600));
  EXPECT_EQ(FileRead(file, back.data(), 1000), 0) << "nothing after the end";
  ASSERT_EQ(FileTruncate(file, 700), 0) << "a truncation can extend";
  EXPECT_EQ(FileSize(file, 0), 700);

  EXPECT_EQ(FileClose(file), 0);
  EXPECT_EQ(FileClose(file), -1) << "a closed handle";
  EXPECT_EQ(FileDelete(name), 0);
  EXPECT_FALSE(Exists(name));
  EXPECT_EQ(FileDelete(name), -1) << "no such file";
}

TEST(FileWrappers, ADeleteOnCloseFileGoesWithItsLastHandle) {
  TraceScratchFolder folder("delete-on-close");
  const std::wstring path = folder.Path(L"scratch.bin");
  MakeFile(path);
  HANDLE file = FileCreateDeleteOnClose(path.c_str());
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileSize(file, 0), 0) << "an existing file is truncated";
  ASSERT_EQ(FileWrite(file, "abcd", 4), 4);
  EXPECT_EQ(FileSize(file, -4), 0);
  char back[4] = {};
  ASSERT_EQ(FileRead(file, back, 4), 4);
  EXPECT_EQ(0, memcmp(back, "abcd", 4));
  EXPECT_TRUE(Exists(path)) << "there while open";

  // Another handle must share the deletion; one that does keeps the file.
  EXPECT_FALSE(SecondOpens(path, GENERIC_READ));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HANDLE second = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileClose(file), 0);
  char first = 0;
  EXPECT_EQ(FileRead(second, &first, 1), 1) << "the other handle still reads";
  EXPECT_EQ(first, 'a');
  EXPECT_EQ(FileClose(second), 0);
  EXPECT_FALSE(Exists(path)) << "gone with the last handle";
  EXPECT_EQ(FileDelete(path.c_str()), -1);
}

TEST(FileWrappers, NullAndNegativeArgumentsFail) {
  TraceScratchFolder folder("arguments");
  const std::wstring path = folder.Path(L"a.bin");
  MakeFile(path);
  EXPECT_EQ(FileOpen(nullptr, kFileOpenReadWrite | kFileOpenCreate, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileDelete(nullptr), -1);
  HANDLE file = FileOpen(path.c_str(), kFileOpenReadWrite, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[4];
  EXPECT_EQ(FileRead(file, nullptr, 1), -1);
  EXPECT_EQ(FileWrite(file, nullptr, 1), -1);
  EXPECT_EQ(FileRead(file, buffer, -1), -1);
  EXPECT_EQ(FileWrite(file, buffer, -1), -1);
  EXPECT_EQ(FileSize(file, 0), kContentBytes) << "the file is untouched";
  FileClose(file);
  EXPECT_EQ(FileDelete(path.c_str()), 0);
}

TEST(FileWrappers, TruncateRefusesANegativeLength) {
  // SetFilePointer's failure value is length -1 read unsigned: taken for a
  // landing, the end would be set wherever the pointer was.
  TraceScratchFolder folder("negative-length");
  const std::wstring path = folder.Path(L"t.bin");
  HANDLE file = FileOpen(path.c_str(), kFileOpenReadWrite | kFileOpenCreate, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ASSERT_EQ(FileWrite(file, "0123456789", 10), 10);
  ASSERT_EQ(FileSize(file, -6), 4);  // the pointer at 4
  EXPECT_EQ(FileTruncate(file, -1), -1);
  EXPECT_EQ(FileTruncate(file, -7), -1);
  EXPECT_EQ(FileSize(file, 0), 10) << "no byte lost";
  FileClose(file);
  FileDelete(path.c_str());
}

// Points the temporary folder elsewhere for one scope.
class ScopedTempFolder {
 public:
  explicit ScopedTempFolder(const char* folder) {
#ifdef _WIN32
    WCHAR old[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    m_had = length > 0 && length < MAX_PATH;
    if (m_had) m_old = old;
    const std::wstring wide(folder, folder + strlen(folder));
    SetEnvironmentVariableW(L"TMP", wide.c_str());
#else
    const char* old = getenv("TMP");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv("TMP", folder, 1);
#endif
  }
  ~ScopedTempFolder() {
#ifdef _WIN32
    SetEnvironmentVariableW(L"TMP", m_had ? m_old.c_str() : nullptr);
#else
    if (m_had) setenv("TMP", m_old.c_str(), 1);
    else unsetenv("TMP");
#endif
  }

 private:
  bool m_had = false;
#ifdef _WIN32
  std::wstring m_old;
#else
  std::string m_old;
#endif
};

TEST(FileWrappers, TempNameFailsWhenTheFileCannotBeMade) {
  TraceScratchFolder folder("temp-name");
  const std::wstring missing = folder.Path(L"no-such-folder");
  const std::string narrow(missing.begin(), missing.end());
  ScopedTempFolder temp(narrow.c_str());
  WCHAR name[kTempPathChars];
  EXPECT_EQ(FileTempName(name), -1);
}

}  // namespace
