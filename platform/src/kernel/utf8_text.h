// Wide text as UTF-8, for the layer's own keys, paths and records.
#pragma once
#include <windows.h>

#include <string>

namespace kernel {

// The UTF-8 form of a NUL-terminated wide text; empty for a null one.
std::string Utf8(LPCWSTR text);

}  // namespace kernel
