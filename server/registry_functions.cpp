/*
 * Writes and deletes the encoder's COM class entry under HKEY_CLASSES_ROOT, with the small
 * registry and path helpers this needs. Registration and deletion both take their key path from
 * FormatClsidKeyPath, so they act on the same key. The server path is asked for through
 * ModuleInstanceHandle, which must be set first: for a null handle Windows gives the path of the
 * host executable.
 */
#include "server/registry_functions.h"

#include <objbase.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "server/ids.h"
#include "server/module_state.h"

namespace {

const char EncoderName[] = "TULM MF MJPEG Encoder";
const char ThreadingModel[] = "Both";

// A Win32 status as an HRESULT; a failure that left no error code is still a
// failure.
HRESULT FromWin32(DWORD status) {
  if (status == ERROR_SUCCESS) return S_OK;
  return HRESULT_FROM_WIN32(status);
}

// HRESULT_FROM_WIN32(0) would be S_OK, so a call that failed without setting an error is reported
// as E_FAIL.
HRESULT FromLastError() {
  DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

HRESULT SetRegistryString(HKEY key, LPCSTR valueName, LPCSTR text) {
  if (text == nullptr) return E_INVALIDARG;
  // The value's size, NUL included, must fit the DWORD count and stay a
  // positive int as the registry's string functions expect.
  size_t length = strlen(text);
  // The NUL needs one more byte, so the longest text accepted is INT_MAX - 1 characters.
  if (length > static_cast<size_t>(INT_MAX) - 1) return E_INVALIDARG;
  return FromWin32(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                                  static_cast<DWORD>(length + 1)));
}

// The caller owns the returned handle and must close it with RegCloseKey.
HRESULT CreateRegistryKey(HKEY root, LPCSTR subkey, HKEY *key) {
  return FromWin32(RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                                   nullptr));
}

HRESULT FormatClsidKeyPath(LPSTR buffer, size_t size) {
  if (buffer == nullptr || size == 0) return E_INVALIDARG;
  // Emptied before the first step that can fail, so the early return below also leaves an empty
  // text.
  buffer[0] = '\0';
  WCHAR clsidText[39];  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and NUL
  if (StringFromGUID2(CLSID_TMFEncMJPEG, clsidText, 39) == 0) return E_FAIL;
  // The full text is 6 + 38 = 44 characters, so size must be at least 45.
  int written = snprintf(buffer, size, "CLSID\\%ls", clsidText);
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[0] = '\0';
    return E_FAIL;
  }
  return S_OK;
}

HRESULT GetModulePath(LPSTR path, DWORD size) {
  DWORD length = GetModuleFileNameA(ModuleInstanceHandle, path, size);
  if (length == 0) return FromLastError();
  if (length >= size) return E_FAIL;
  return S_OK;
}

// The steps form a chain in which the first failure skips the rest and is the result. Entries
// already written then stay in the registry, where DeleteClsidKey can remove them.
HRESULT RegisterClsidKeys() {
  char keyPath[RegistryPathSize];
  HRESULT hr = FormatClsidKeyPath(keyPath, sizeof keyPath);
  if (FAILED(hr)) return hr;

  // Both handles start as null so that the closing lines can tell which keys were opened,
  // whichever step failed.
  HKEY classKey = nullptr;
  HKEY serverKey = nullptr;
  hr = CreateRegistryKey(HKEY_CLASSES_ROOT, keyPath, &classKey);
  if (SUCCEEDED(hr)) hr = SetRegistryString(classKey, nullptr, EncoderName);
  if (SUCCEEDED(hr)) hr = CreateRegistryKey(classKey, "InprocServer32", &serverKey);
  char modulePath[RegistryPathSize];
  if (SUCCEEDED(hr)) hr = GetModulePath(modulePath, sizeof modulePath);
  if (SUCCEEDED(hr)) hr = SetRegistryString(serverKey, nullptr, modulePath);
  if (SUCCEEDED(hr)) hr = SetRegistryString(serverKey, "ThreadingModel", ThreadingModel);
  if (serverKey != nullptr) RegCloseKey(serverKey);
  if (classKey != nullptr) RegCloseKey(classKey);
  return hr;
}

HRESULT DeleteClsidKey() {
  char keyPath[RegistryPathSize];
  HRESULT hr = FormatClsidKeyPath(keyPath, sizeof keyPath);
  // An empty or cut path would name HKEY_CLASSES_ROOT or another key.
  if (FAILED(hr)) return hr;
  // The class key has the subkey InprocServer32, and RegDeleteKeyA refuses a key with subkeys, so
  // the whole tree is deleted.
  return FromWin32(RegDeleteTreeA(HKEY_CLASSES_ROOT, keyPath));
}
