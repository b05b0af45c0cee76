#include "server/type_library.h"

#include <oleauto.h>

#include <cstdio>
#include <cwchar>

#include "server/ids.h"

void FormatTypeLibraryFailure(LPCWSTR path, char (&message)[TypeLibraryMessageSize]) {
  // Only as much of the path as can show is converted; four bytes per
  // character hold it in any ANSI code page, UTF-8 included.
  char ansiPath[4 * TypeLibraryMessageSize + 1];
  int ansiLength = 0;
  if (path != nullptr) {
    size_t wideLength = wcslen(path);
    if (wideLength > TypeLibraryMessageSize) wideLength = TypeLibraryMessageSize;
    if (wideLength > 0) {
      ansiLength = WideCharToMultiByte(CP_ACP, 0, path, static_cast<int>(wideLength), ansiPath,
                                       static_cast<int>(sizeof ansiPath - 1), nullptr, nullptr);
      if (ansiLength < 0) ansiLength = 0;
    }
  }
  ansiPath[ansiLength] = '\0';
  // A cut text is still a message; an overflow would not be.
  int written = snprintf(message, TypeLibraryMessageSize, "Failed to register type library: %s", ansiPath);
  if (written < 0) message[0] = '\0';
}

HRESULT RegisterTypeLibFromFile(LPCWSTR path) {
  ITypeLib *library = nullptr;
  HRESULT hr = LoadTypeLib(path, &library);
  if (SUCCEEDED(hr)) {
    hr = RegisterTypeLib(library, const_cast<LPOLESTR>(path), nullptr);
    library->Release();
  }
  if (FAILED(hr)) {
    char message[TypeLibraryMessageSize];
    FormatTypeLibraryFailure(path, message);
    MessageBoxA(nullptr, message, "Error", MB_OK);
  }
  return hr;
}

HRESULT UnregisterTypeLibrary() {
  return UnRegisterTypeLib(LIBID_TMFEncMJPEGLib, TypeLibraryMajorVersion, TypeLibraryMinorVersion, 0, SYS_WIN32);
}
