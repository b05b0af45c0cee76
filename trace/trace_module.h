// Module-wide state of the trace facility: one instance in every module that carries it.
#pragma once
#include <windows.h>

#include "trace/stopwatch.h"
#include "trace/trace_flags.h"
#include "trace/trace_writer_holder.h"

// Part of the shared writer's mapping name, shared by all modules that trace to one file.
constexpr int TRACE_MAPPING_NUMBER = 322;
constexpr int kTraceFileNameChars = 260;

// The trace file's path; the writer may move it into a directory of that name.
extern WCHAR TraceFileName[kTraceFileNameChars];
// Reads and replaces the path under the module's path lock.
void TraceCopyFileName(WCHAR (&out)[kTraceFileNameChars]);
void TraceSetFileName(const WCHAR *path);

extern CTraceWriterHolder TraceWriterHolder;
// Measures the time since the first stamped line.
extern CStopwatch ModuleStopwatch;

// Stamp state of the time-of-day prefix; guarded by TraceStampLock.
extern LONG TraceFirstStamp;
extern SYSTEMTIME TraceStartTime;
extern LONG TraceLastStampMs;

// A short spin lock for module state; constant-initialised, so usable at any time.
class CTraceSpinLock {
 public:
  void Lock() {
    while (InterlockedCompareExchange(&m_held, 1, 0) != 0) Sleep(0);
  }
  void Unlock() { InterlockedExchange(&m_held, 0); }
  volatile LONG m_held;
};
extern CTraceSpinLock TraceStampLock;
