// Registry functions of self-registration. Win32 error codes come back as
// HRESULT_FROM_WIN32 values.
#pragma once
#include <windows.h>

// Characters of a key path or module path buffer.
constexpr DWORD RegistryPathSize = MAX_PATH;

// Writes text as a REG_SZ value with its terminating NUL; a null name is the
// key's default value. Null text or text too long for a registry value:
// E_INVALIDARG.
HRESULT SetRegistryString(HKEY key, LPCSTR valueName, LPCSTR text);

// Creates or opens root\subkey with full access.
HRESULT CreateRegistryKey(HKEY root, LPCSTR subkey, HKEY *key);

// "CLSID\{...}" of the encoder's class into buffer (size characters). When
// the text cannot be built or does not fit, buffer is left empty and the
// call fails, so that no caller acts on a partial key path.
HRESULT FormatClsidKeyPath(LPSTR buffer, size_t size);

// The class key, its name, InprocServer32 with the module path and the
// threading model.
HRESULT RegisterClsidKeys();

// Deletes HKEY_CLASSES_ROOT\CLSID\{...} with everything under it; nothing
// when the key path cannot be built.
HRESULT DeleteClsidKey();

// The module's own path as GetModuleFileNameA gives it; E_FAIL when the path
// fills the whole buffer (it may have been cut).
HRESULT GetModulePath(LPSTR path, DWORD size);
