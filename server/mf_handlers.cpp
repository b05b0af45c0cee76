/*
 * Adds and removes the registry entries of a URL scheme or file extension handler. Both entry
 * points pick a base key from the two flags and name the handler's value by its CLSID text.
 * Registration walks down through open keys, while removal builds the whole path first and opens
 * it from the hive root. The two sides must agree on base key and value name, or removal misses
 * what registration wrote.
 */
#include "server/mf_handlers.h"

#include <objbase.h>

#include <cstdio>

#include "server/registry_functions.h"

namespace {

const char PrivateSchemeHandlers[] = "Software\\TULM Laboratories, Inc.\\Windows Media Foundation\\SchemeHandlers";
const char PrivateByteStreamHandlers[] =
    "Software\\TULM Laboratories, Inc.\\Windows Media Foundation\\ByteStreamHandlers";
const char PublicSchemeHandlers[] = "Software\\Microsoft\\Windows Media Foundation\\SchemeHandlers";
const char PublicByteStreamHandlers[] = "Software\\Microsoft\\Windows Media Foundation\\ByteStreamHandlers";

// Any nonzero flag counts as true: isPrivate 0 with isScheme 1 gives the public SchemeHandlers
// key.
LPCSTR HandlerBase(BOOL isPrivate, BOOL isScheme) {
  if (isPrivate) return isScheme ? PrivateSchemeHandlers : PrivateByteStreamHandlers;
  return isScheme ? PublicSchemeHandlers : PublicByteStreamHandlers;
}

HRESULT FromWin32(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

// The CLSID text in ANSI, the name of the handler's value.
HRESULT ClsidValueName(REFCLSID handler, char (&name)[39]) {
  // A braced GUID is 38 characters, 39 with its NUL. The text is plain ASCII, so the same count is
  // enough after the ANSI conversion.
  WCHAR text[39];
  if (StringFromGUID2(handler, text, 39) == 0) return E_FAIL;
  if (WideCharToMultiByte(CP_ACP, 0, text, -1, name, sizeof name, nullptr, nullptr) == 0) return E_FAIL;
  return S_OK;
}

// "base\name", refused when it does not fit a key path.
HRESULT HandlerKeyPath(LPCSTR base, LPCSTR name, char (&path)[RegistryPathSize]) {
  if (name == nullptr) return E_INVALIDARG;
  int written = snprintf(path, sizeof path, "%s\\%s", base, name);
  // snprintf returns the length it wanted, without the NUL, so 260 for a 260-byte buffer already
  // means a cut. A cut path could name a different key, which removal would then act on.
  if (written < 0 || static_cast<size_t>(written) >= sizeof path) return E_INVALIDARG;
  return S_OK;
}

// Deletes one value and leaves the key, so other handlers of the same scheme or extension keep
// their entries. A missing key and a missing value both come back as failures.
HRESULT DeleteHandlerValue(HKEY root, LPCSTR keyPath, LPCSTR valueName) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExA(root, keyPath, 0, KEY_SET_VALUE, &key);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueA(key, valueName);
    RegCloseKey(key);
  }
  return FromWin32(status);
}

}  // namespace

HRESULT RegisterMFHandler(REFCLSID handler, LPCSTR schemeOrExtension, LPCSTR description, BOOL isPrivate,
                          BOOL isScheme) {
  if (schemeOrExtension == nullptr) return E_INVALIDARG;
  char valueName[39];
  HRESULT hr = ClsidValueName(handler, valueName);
  if (FAILED(hr)) return hr;

  LPCSTR base = HandlerBase(isPrivate, isScheme);
  HKEY baseKey = nullptr;
  hr = CreateRegistryKey(HKEY_LOCAL_MACHINE, base, &baseKey);
  if (FAILED(hr)) return hr;
  if (!isPrivate) {
    // Media Foundation's own key exists in both hives; the per-user one takes
    // the handler, which needs no administrator rights.
    HKEY userKey = nullptr;
    hr = CreateRegistryKey(HKEY_CURRENT_USER, base, &userKey);
    RegCloseKey(baseKey);
    if (FAILED(hr)) return hr;
    // From here baseKey is the per-user key, so the code below closes the right handle in both
    // cases.
    baseKey = userKey;
  }
  HKEY handlerKey = nullptr;
  hr = CreateRegistryKey(baseKey, schemeOrExtension, &handlerKey);
  if (SUCCEEDED(hr)) {
    hr = SetRegistryString(handlerKey, valueName, description);
    RegCloseKey(handlerKey);
  }
  RegCloseKey(baseKey);
  return hr;
}

HRESULT UnregisterMFHandler(REFCLSID handler, LPCSTR schemeOrExtension, BOOL isPrivate, BOOL isScheme) {
  char keyPath[RegistryPathSize];
  HRESULT hr = HandlerKeyPath(HandlerBase(isPrivate, isScheme), schemeOrExtension, keyPath);
  if (FAILED(hr)) return hr;
  // RegDeleteKeyA takes the key with all its values, so the CLSID plays no part here; it fails if
  // the key has subkeys.
  if (isPrivate) return FromWin32(RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath));

  char valueName[39];
  hr = ClsidValueName(handler, valueName);
  if (FAILED(hr)) return hr;
  // Both hives are tried before the result is chosen, so a value missing from the first does not
  // stop the second deletion.
  HRESULT machine = DeleteHandlerValue(HKEY_LOCAL_MACHINE, keyPath, valueName);
  HRESULT user = DeleteHandlerValue(HKEY_CURRENT_USER, keyPath, valueName);
  if (SUCCEEDED(machine) || SUCCEEDED(user)) return S_OK;
  return machine;
}
