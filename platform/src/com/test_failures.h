// Failures a test can make the layer's COM functions report (see platform_test_records.h).
#pragma once
#include <windows.h>

namespace platform_com {

// The failure that LoadTypeLib, LoadTypeLibEx and RegisterTypeLib report instead of doing
// their work, or S_OK.
HRESULT InjectedTypeLibraryFailure();

}  // namespace platform_com
