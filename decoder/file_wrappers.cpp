#include "decoder/file_wrappers.h"

#include "codec/coefficient_store.h"

namespace {

constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

DWORD AccessOf(int32_t openFlags) {
  switch (openFlags & kFileOpenAccessMask) {
    case kFileOpenReadOnly:
      return GENERIC_READ;
    case kFileOpenWriteOnly:
      return GENERIC_WRITE;
    default:
      return GENERIC_READ | GENERIC_WRITE;
  }
}

DWORD AttributesOf(int32_t openFlags) {
  return (openFlags & kFileOpenAccessMask) == kFileOpenReadOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

DWORD DispositionOf(int32_t openFlags) {
  if (openFlags & kFileOpenCreate) return CREATE_ALWAYS;
  if (openFlags & kFileOpenTruncate) return TRUNCATE_EXISTING;
  return OPEN_EXISTING;
}

DWORD ShareModeOf(int32_t permissionFlags) {
  const bool write = (permissionFlags & kFilePermissionWrite) != 0;
  const bool read = (permissionFlags & kFilePermissionRead) != 0;
  if (write && read) return kShareReadWrite;
  if (read) return FILE_SHARE_READ;
  return 0;
}

}  // namespace

HANDLE FileCreateDeleteOnClose(const WCHAR* path) {
  return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, kShareReadWrite, nullptr, CREATE_ALWAYS,
                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

int32_t FileTempName(WCHAR* buffer) { return MakeTempFileName(buffer) == kCodecOk ? 0 : -1; }

HANDLE FileOpen(const WCHAR* path, int32_t openFlags, int32_t permissionFlags) {
  if (path == nullptr) return INVALID_HANDLE_VALUE;
  return CreateFileW(path, AccessOf(openFlags), ShareModeOf(permissionFlags), nullptr, DispositionOf(openFlags),
                     AttributesOf(openFlags), nullptr);
}

int32_t FileRead(HANDLE file, void* buffer, int32_t count) {
  if (buffer == nullptr || count < 0) return -1;
  DWORD read = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(count), &read, nullptr)) return -1;
  return static_cast<int32_t>(read);
}

int32_t FileWrite(HANDLE file, const void* buffer, int32_t count) {
  if (buffer == nullptr || count < 0) return -1;
  DWORD written = 0;
  if (!WriteFile(file, buffer, static_cast<DWORD>(count), &written, nullptr)) return -1;
  return static_cast<int32_t>(written);
}

int64_t FileSize(HANDLE file, int64_t distance) {
  LARGE_INTEGER move;
  move.QuadPart = distance;
  LARGE_INTEGER position;
  if (!SetFilePointerEx(file, move, &position, FILE_END)) return 0;
  return position.QuadPart;
}

int32_t FileClose(HANDLE file) { return CloseHandle(file) ? 0 : -1; }

int32_t FileDelete(const WCHAR* path) {
  if (path == nullptr) return -1;
  return DeleteFileW(path) ? 0 : -1;
}

int32_t FileTruncate(HANDLE file, int32_t length) {
  // A negative length would fail the move with INVALID_SET_FILE_POINTER, which
  // reads as a landing on length -1: the end would be set at the old pointer.
  if (length < 0) return -1;
  if (SetFilePointer(file, length, nullptr, FILE_BEGIN) != static_cast<DWORD>(length)) return -1;
  return SetEndOfFile(file) ? 0 : -1;
}
