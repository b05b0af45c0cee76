// Thin file functions over the Windows file API, for a disk-backed store of
// coefficient data: each turns the platform's answer into the library's
// convention (a handle, a count or a position on success; -1, an invalid
// handle, or 0 from FileSize on failure). The platform's error code is not
// passed on. Paths are wide-character Windows paths.
#pragma once
#include <windows.h>

#include <cstdint>

// FileOpen's open flags, numbered as the C runtime's: the low two bits choose
// the access, then create and truncate.
enum : int32_t {
  kFileOpenReadOnly = 0x0,
  kFileOpenWriteOnly = 0x1,
  kFileOpenReadWrite = 0x2,
  kFileOpenAccessMask = 0x3,
  kFileOpenCreate = 0x100,    // create, or truncate an existing file
  kFileOpenTruncate = 0x200,  // truncate an existing file (needs write access)
};

// FileOpen's permission flags, as the C runtime's permission bits; they pick
// the share mode.
enum : int32_t {
  kFilePermissionWrite = 0x80,
  kFilePermissionRead = 0x100,
};

// A new, empty file at `path` (an existing one is truncated), open for reading
// and writing and shared for both, that goes when its last handle closes;
// INVALID_HANDLE_VALUE on failure.
HANDLE FileCreateDeleteOnClose(const WCHAR* path);

// A new, empty, unique file in the temporary folder, named as the coefficient
// store names its files; the name in `buffer` (at least kTempPathChars
// characters). 0, or -1 when the folder or the file cannot be had (the buffer
// is then undefined).
int32_t FileTempName(WCHAR* buffer);

// Opens `path` as the open flags say: read only (with the read-only attribute
// for a file this makes), write only or both; kFileOpenCreate creates or
// truncates, else kFileOpenTruncate truncates an existing file, else the file
// must exist. Both permission flags share reading and writing, the read flag
// alone reading, otherwise nothing. INVALID_HANDLE_VALUE on failure or for a
// null path.
HANDLE FileOpen(const WCHAR* path, int32_t openFlags, int32_t permissionFlags);

// Reads up to `count` bytes at the file pointer: the bytes read (fewer at the
// end of the file), or -1 for a null buffer, a negative count or a failed read.
int32_t FileRead(HANDLE file, void* buffer, int32_t count);

// Writes `count` bytes at the file pointer: the bytes written, or -1 for a
// null buffer, a negative count or a failed write.
int32_t FileWrite(HANDLE file, const void* buffer, int32_t count);

// Moves the file pointer `distance` bytes from the end of the file: the new
// position (the file's size for a distance of 0), or 0 when that fails.
int64_t FileSize(HANDLE file, int64_t distance);

// 0, or -1 when the handle cannot be closed.
int32_t FileClose(HANDLE file);

// 0, or -1 for a null path or a file that cannot be deleted.
int32_t FileDelete(const WCHAR* path);

// Cuts or extends the file to `length` bytes and leaves the pointer there:
// 0, or -1 for a negative length, a pointer that cannot be moved there or an
// end that cannot be set.
int32_t FileTruncate(HANDLE file, int32_t length);
