// For tests only: nothing in the product turns tracing on.
#pragma once
#include <windows.h>

// Replaces the module's trace flags word.
void TraceSetFlagsForTest(DWORD flags);
// Back to "no line stamped yet", so that the next stamped line reads the local time again.
void TraceResetStampsForTest();
