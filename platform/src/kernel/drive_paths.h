// Windows paths on the native file system: drive paths live under the layer's drive root.
#pragma once
#include <windows.h>

#include <string>

namespace kernel {

// The POSIX path for a Windows path ("c:\a\b" -> "<root>/c/a/b"); creates the drive folder.
std::string NativePath(LPCWSTR windowsPath);
std::string NativePathA(LPCSTR windowsPath);

// True when file creation is denied in the folder of this native path (test seam).
bool FileCreationDenied(const std::string &nativePath);

}  // namespace kernel
