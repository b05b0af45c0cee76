// Scratch folders and file reading for the trace tests.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#ifndef _WIN32
#include <platform_test_seams.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Points drive c of the layer at a fresh folder of its own under TMPDIR (the
// build folder's, under CTest).
class ScratchDrive {
 public:
  explicit ScratchDrive(const char *name) {
    const char *temporary = getenv("TMPDIR");
    m_root = std::string(temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp") + "/trace-" + name +
             "-XXXXXX";
    if (mkdtemp(&m_root[0]) == nullptr) {
      fprintf(stderr, "cannot make %s\n", m_root.c_str());
      abort();
    }
    PlatformTestSetDriveRoot(m_root.c_str());
  }
  ~ScratchDrive() {
    std::string command = "rm -rf '" + m_root + "'";
    if (system(command.c_str()) != 0) m_root.clear();
    PlatformTestSetDriveRoot(nullptr);
  }
  // The native path of "c:\<relative>" (relative with "/").
  std::string Path(const std::string &relative) const { return m_root + "/c/" + relative; }

 private:
  std::string m_root;
};

inline bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

inline std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
#endif

inline const std::string kBom = "\xEF\xBB\xBF";

// A fresh folder of this test process on whichever kernel the build has: in
// the temporary folder on Windows, on a scratch drive of the layer natively.
// Everything in it goes with it.
class TraceScratchFolder {
 public:
  explicit TraceScratchFolder(const char *name)
#ifndef _WIN32
      : m_drive(name)
#endif
  {
    std::wstring unique = L"mjpeg-trace-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::wstring(name, name + strlen(name));
#ifdef _WIN32
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::wstring(temp) + unique;
    RemoveTree(m_folder);
#else
    m_folder = std::wstring(L"c:\\") + unique;
#endif
    CreateDirectoryW(m_folder.c_str(), nullptr);
  }
  ~TraceScratchFolder() {
#ifdef _WIN32
    RemoveTree(m_folder);
#endif
  }
  TraceScratchFolder(const TraceScratchFolder &) = delete;
  TraceScratchFolder &operator=(const TraceScratchFolder &) = delete;

  // The Windows path of a name inside the folder.
  std::wstring Path(const std::wstring &name) const { return m_folder + L"\\" + name; }
  const std::wstring &Folder() const { return m_folder; }

 private:
#ifdef _WIN32
  static void RemoveTree(const std::wstring &folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
        else {
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file is not deleted
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
  }
#else
  ScratchDrive m_drive;
#endif
  std::wstring m_folder;
};

// A file's whole contents through the kernel, "<none>" when it cannot be opened.
inline std::string ReadTraceFile(const std::wstring &path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<none>";
  std::string text;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) text.append(chunk, read);
  CloseHandle(file);
  return text;
}

// Waits up to 10 s of real time for a file to hold `expected` (the flush timer
// writes on a thread of its own).
inline bool WaitForTraceFile(const std::wstring &path, const std::string &expected) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadTraceFile(path) != expected) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
