// Files and directories, with Windows share modes among the handles of the process.
#include "drive_paths.h"
#include "kernel_objects.h"

#include <platform_test_records.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct OpenFile {
  dev_t device;
  ino_t inode;
  DWORD access;  // GENERIC_READ, GENERIC_WRITE and kDeleteAccess
  DWORD share;
};

// A file whose delete-on-close handle has closed: it goes with the last
// handle to it, and no new open succeeds meanwhile.
struct PendingDelete {
  dev_t device;
  ino_t inode;
  std::string path;
};

// The DELETE access right, which a delete-on-close open implies.
constexpr DWORD kDeleteAccess = 0x00010000;

std::mutex g_lock;                                        // guards the open-file list and each open
std::atomic<LONG> g_writeLimit{-1};                       // bytes a WriteFile call may write; -1: all
std::vector<OpenFile> *g_open = new std::vector<OpenFile>;  // never destroyed
std::vector<PendingDelete> *g_pendingDeletes = new std::vector<PendingDelete>;  // never destroyed

bool IsOpen(dev_t device, ino_t inode) {
  for (const OpenFile &f : *g_open) {
    if (f.device == device && f.inode == inode) return true;
  }
  return false;
}

std::vector<PendingDelete>::iterator FindPendingDelete(dev_t device, ino_t inode) {
  auto it = g_pendingDeletes->begin();
  while (it != g_pendingDeletes->end() && (it->device != device || it->inode != inode)) ++it;
  return it;
}

struct FileObject : kernel::KernelObject {
  int fd = -1;
  OpenFile entry{};
  bool deleteOnClose = false;
  std::string path;  // the native path it was opened by, for the delete on close
  ~FileObject() override {
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto it = g_open->begin(); it != g_open->end(); ++it) {
      if (it->device == entry.device && it->inode == entry.inode && it->access == entry.access &&
          it->share == entry.share) {
        g_open->erase(it);
        break;
      }
    }
    close(fd);
    auto pending = FindPendingDelete(entry.device, entry.inode);
    if (deleteOnClose && pending == g_pendingDeletes->end()) {
      g_pendingDeletes->push_back(PendingDelete{entry.device, entry.inode, path});
      pending = g_pendingDeletes->end() - 1;
    }
    if (pending == g_pendingDeletes->end() || IsOpen(entry.device, entry.inode)) return;
    // The name may have been given to another file meanwhile; only this one goes.
    struct stat info;
    if (stat(pending->path.c_str(), &info) == 0 && info.st_dev == entry.device && info.st_ino == entry.inode) {
      unlink(pending->path.c_str());
    }
    g_pendingDeletes->erase(pending);
  }
};

// A new open conflicts when either side wants what the other does not share.
bool SharingConflict(dev_t device, ino_t inode, DWORD access, DWORD share) {
  for (const OpenFile &f : *g_open) {
    if (f.device != device || f.inode != inode) continue;
    if ((access & GENERIC_READ) && !(f.share & FILE_SHARE_READ)) return true;
    if ((access & GENERIC_WRITE) && !(f.share & FILE_SHARE_WRITE)) return true;
    if ((access & kDeleteAccess) && !(f.share & FILE_SHARE_DELETE)) return true;
    if ((f.access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
    if ((f.access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
    if ((f.access & kDeleteAccess) && !(share & FILE_SHARE_DELETE)) return true;
  }
  return false;
}

bool ReadOnly(const struct stat &info) { return (info.st_mode & 0222) == 0; }

bool ParentExists(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  struct stat info;
  return stat(path.substr(0, slash).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenNative(const std::string &path, DWORD access, DWORD share, DWORD disposition, DWORD flagsAndAttributes) {
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return Fail(ERROR_INVALID_PARAMETER);
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  const bool overwrite = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  std::lock_guard<std::mutex> guard(g_lock);
  struct stat info;
  bool exists = stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (!exists && !ParentExists(path)) return Fail(ERROR_PATH_NOT_FOUND);
  if (exists && disposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) return Fail(ERROR_FILE_NOT_FOUND);
  if (!exists && kernel::FileCreationDenied(path)) return Fail(ERROR_ACCESS_DENIED);
  if (exists && FindPendingDelete(info.st_dev, info.st_ino) != g_pendingDeletes->end()) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  if (exists && ReadOnly(info) && ((access & GENERIC_WRITE) || overwrite || deleteOnClose)) {
    return Fail(ERROR_ACCESS_DENIED);
  }
  const DWORD recorded = access | (deleteOnClose ? kDeleteAccess : 0);
  if (exists && SharingConflict(info.st_dev, info.st_ino, recorded, share)) return Fail(ERROR_SHARING_VIOLATION);

  int flags = O_CLOEXEC;
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) flags |= O_RDWR;
  else if (access & GENERIC_WRITE) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  if (disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING) flags |= O_CREAT;
  if (disposition == CREATE_NEW) flags |= O_EXCL;
  if (overwrite) {
    if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
    flags |= O_TRUNC;
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return Fail(kernel::ErrorFromErrno(errno));
  // The attributes apply to a file this open makes or replaces.
  if ((flagsAndAttributes & FILE_ATTRIBUTE_READONLY) && (!exists || disposition == CREATE_ALWAYS)) {
    struct stat made;
    if (fstat(fd, &made) == 0) fchmod(fd, made.st_mode & ~0222);
  }
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  fstat(fd, &info);
  file->entry = OpenFile{info.st_dev, info.st_ino, recorded, share};
  file->deleteOnClose = deleteOnClose;
  if (deleteOnClose) file->path = path;
  g_open->push_back(file->entry);
  SetLastError(exists && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : ERROR_SUCCESS);
  return kernel::AddHandle(file);
}

std::shared_ptr<FileObject> File(HANDLE handle) {
  auto file = kernel::LookupHandleAs<FileObject>(handle);
  if (!file) SetLastError(ERROR_INVALID_HANDLE);
  return file;
}

BOOL FailBool(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return Fail(ERROR_PATH_NOT_FOUND);
  return OpenNative(kernel::NativePath(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition,
                    dwFlagsAndAttributes);
}

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                     HANDLE) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return Fail(ERROR_PATH_NOT_FOUND);
  return OpenNative(kernel::NativePathA(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition,
                    dwFlagsAndAttributes);
}

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped) {
  auto file = File(hFile);
  if (!file) return FALSE;
  if (!(file->entry.access & GENERIC_READ)) return FailBool(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  char *out = static_cast<char *>(lpBuffer);
  off_t at = lpOverlapped ? static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) |
                                               lpOverlapped->Offset)
                          : 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = lpOverlapped ? pread(file->fd, out + done, nNumberOfBytesToRead - done, at + done)
                             : read(file->fd, out + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return FailBool(kernel::ErrorFromErrno(errno));
    }
    if (n == 0) break;  // end of file: success with fewer bytes
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  auto file = File(hFile);
  if (!file) return FALSE;
  if (!(file->entry.access & GENERIC_WRITE)) return FailBool(ERROR_ACCESS_DENIED);
  LONG limit = g_writeLimit.load();
  if (limit >= 0 && nNumberOfBytesToWrite > static_cast<DWORD>(limit)) nNumberOfBytesToWrite = static_cast<DWORD>(limit);
  DWORD done = 0;
  const char *in = static_cast<const char *>(lpBuffer);
  off_t at = lpOverlapped ? static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) |
                                               lpOverlapped->Offset)
                          : 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = lpOverlapped ? pwrite(file->fd, in + done, nNumberOfBytesToWrite - done, at + done)
                             : write(file->fd, in + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FailBool(n == 0 ? ERROR_DISK_FULL : kernel::ErrorFromErrno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  auto file = File(hFile);
  if (!file) return FALSE;
  struct stat info;
  if (fstat(file->fd, &info) != 0) return FailBool(kernel::ErrorFromErrno(errno));
  lpFileSize->QuadPart = info.st_size;
  return TRUE;
}

namespace {

// Moves the file's pointer `distance` bytes from the start, the pointer or
// the end; false, with the last error set and the pointer unmoved, for a
// position before the start.
bool MoveFilePointer(const FileObject &file, LONGLONG distance, DWORD method, LONGLONG *position) {
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t base = lseek(file.fd, 0, kWhence[method]);
  if (base < 0) {
    SetLastError(kernel::ErrorFromErrno(errno));
    return false;
  }
  LONGLONG target = static_cast<LONGLONG>(base) + distance;
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  *position = target;
  return true;
}

bool SeekTo(const FileObject &file, LONGLONG position) {
  if (lseek(file.fd, static_cast<off_t>(position), SEEK_SET) >= 0) return true;
  SetLastError(kernel::ErrorFromErrno(errno));
  return false;
}

}  // namespace

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                        DWORD dwMoveMethod) {
  auto file = File(hFile);
  if (!file) return FALSE;
  LONGLONG target = 0;
  if (!MoveFilePointer(*file, liDistanceToMove.QuadPart, dwMoveMethod, &target) || !SeekTo(*file, target)) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
  return TRUE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
  auto file = File(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  const LONGLONG distance =
      lpDistanceToMoveHigh == nullptr
          ? static_cast<LONGLONG>(lDistanceToMove)
          : static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                  static_cast<DWORD>(lDistanceToMove));
  LONGLONG target = 0;
  if (!MoveFilePointer(*file, distance, dwMoveMethod, &target)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh == nullptr && target > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (!SeekTo(*file, target)) return INVALID_SET_FILE_POINTER;
  if (lpDistanceToMoveHigh != nullptr) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
  // A low half of 0xFFFFFFFF is a position too: the caller tells it by the error.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target);
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE hFile) {
  auto file = File(hFile);
  if (!file) return FALSE;
  if (!(file->entry.access & GENERIC_WRITE)) return FailBool(ERROR_ACCESS_DENIED);
  off_t at = lseek(file->fd, 0, SEEK_CUR);
  if (at < 0 || ftruncate(file->fd, at) != 0) return FailBool(kernel::ErrorFromErrno(errno));
  return TRUE;
}

namespace {

DWORD MissingFile(const std::string &path) { return ParentExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND; }

DWORD Attributes(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    SetLastError(MissingFile(path));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return ReadOnly(info) ? (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY) : FILE_ATTRIBUTE_ARCHIVE;
}

}  // namespace

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return Attributes(kernel::NativePath(lpFileName));
}

extern "C" DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  return Attributes(kernel::NativePathA(lpFileName));
}

extern "C" BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr) return FailBool(ERROR_INVALID_PARAMETER);
  std::string path = kernel::NativePath(lpFileName);
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return FailBool(MissingFile(path));
  if (S_ISDIR(info.st_mode)) return TRUE;  // a folder's read-only attribute means nothing to the kernel
  const mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (info.st_mode & ~0222) : (info.st_mode | 0200);
  if (chmod(path.c_str(), mode & 07777) != 0) return FailBool(kernel::ErrorFromErrno(errno));
  return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (lpPathName == nullptr) return FailBool(ERROR_PATH_NOT_FOUND);
  std::string path = kernel::NativePath(lpPathName);
  if (mkdir(path.c_str(), 0777) != 0) return FailBool(errno == ENOENT ? ERROR_PATH_NOT_FOUND : kernel::ErrorFromErrno(errno));
  return TRUE;
}

extern "C" BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  if (lpPathName == nullptr) return FailBool(ERROR_PATH_NOT_FOUND);
  if (rmdir(kernel::NativePath(lpPathName).c_str()) != 0) return FailBool(kernel::ErrorFromErrno(errno));
  return TRUE;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  if (lpFileName == nullptr) return FailBool(ERROR_PATH_NOT_FOUND);
  std::string path = kernel::NativePath(lpFileName);
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || ReadOnly(info))) {
    return FailBool(ERROR_ACCESS_DENIED);
  }
  if (unlink(path.c_str()) != 0) return FailBool(kernel::ErrorFromErrno(errno));
  return TRUE;
}

void PlatformTestLimitFileWrites(LONG bytes) { g_writeLimit.store(bytes < 0 ? -1 : bytes); }
