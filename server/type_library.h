// Registration of the module's type library (resource TYPELIB 1).
#pragma once
#include <windows.h>

// Characters of the message shown when the type library cannot be
// registered, its NUL included; a longer text is cut.
constexpr size_t TypeLibraryMessageSize = MAX_PATH;

// Loads and registers the type library of the file at path (no help
// directory). On failure a message box says so, with the path, and the
// failing HRESULT is returned.
HRESULT RegisterTypeLibFromFile(LPCWSTR path);

// Removes the registration of TMFEncMJPEGLib 1.0.
HRESULT UnregisterTypeLibrary();

// The message box text for path: "Failed to register type library: <path>",
// cut to fit TypeLibraryMessageSize.
void FormatTypeLibraryFailure(LPCWSTR path, char (&message)[TypeLibraryMessageSize]);
