// Registration of Media Foundation scheme and byte-stream handlers: library
// functions for servers that carry such handlers (this one carries none).
#pragma once
#include <windows.h>

// Writes description as the value named by handler's CLSID text under the
// handler key of schemeOrExtension ("http:", ".avi"). A private handler is
// registered under the company's own key in HKEY_LOCAL_MACHINE; a public one
// under Media Foundation's key in HKEY_CURRENT_USER (the base key is opened
// in HKEY_LOCAL_MACHINE too). Null or over-long description: E_INVALIDARG.
HRESULT RegisterMFHandler(REFCLSID handler, LPCSTR schemeOrExtension, LPCSTR description, BOOL isPrivate,
                          BOOL isScheme);

// Undoes RegisterMFHandler: a private handler's key is deleted from
// HKEY_LOCAL_MACHINE; a public handler's value is deleted from both hives,
// which succeeds when either deletion did (else the HKEY_LOCAL_MACHINE error).
HRESULT UnregisterMFHandler(REFCLSID handler, LPCSTR schemeOrExtension, BOOL isPrivate, BOOL isScheme);
