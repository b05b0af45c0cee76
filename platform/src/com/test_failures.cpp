// Failures injected into the COM functions by tests.
#include "platform/src/com/test_failures.h"

#include <platform_test_records.h>

#include <atomic>

namespace {

std::atomic<HRESULT> typeLibraryFailure{S_OK};

}  // namespace

namespace platform_com {

HRESULT InjectedTypeLibraryFailure() { return typeLibraryFailure.load(); }

}  // namespace platform_com

void PlatformTestFailTypeLibraries(HRESULT hr) { typeLibraryFailure.store(hr); }
