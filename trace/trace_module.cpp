// The module's trace state. The holder is built before the stopwatch, so at
// unload the stopwatch goes first and the holder's unload step (closing the
// link to the shared writer) runs last.
#include "trace/trace_module.h"

#include <cwchar>

#include "trace/trace_test_hooks.h"

std::atomic<DWORD> TraceFlags{kTraceFlagsInitial};

WCHAR TraceFileName[kTraceFileNameChars] = L"c:\\TULMTrace.txt";
static CTraceSpinLock TraceFileNameLock = {0};

LONG TraceFirstStamp = 1;
SYSTEMTIME TraceStartTime = {};
LONG TraceLastStampMs = -1;
CTraceSpinLock TraceStampLock = {0};

CTraceWriterHolder TraceWriterHolder;
CStopwatch ModuleStopwatch(nullptr, -1, nullptr);

void TraceCopyFileName(WCHAR (&out)[kTraceFileNameChars]) {
  TraceFileNameLock.Lock();
  memcpy(out, TraceFileName, sizeof out);
  TraceFileNameLock.Unlock();
}

void TraceSetFileName(const WCHAR *path) {
  TraceFileNameLock.Lock();
  wcsncpy(TraceFileName, path, kTraceFileNameChars - 1);
  TraceFileName[kTraceFileNameChars - 1] = 0;
  TraceFileNameLock.Unlock();
}

void TraceSetFlagsForTest(DWORD flags) { TraceFlags = flags; }

void TraceResetStampsForTest() {
  TraceStampLock.Lock();
  TraceFirstStamp = 1;
  TraceLastStampMs = -1;
  TraceStampLock.Unlock();
}
