// The module's trace flags word: tracing is off unless TRACE_ENABLED is set.
#pragma once
#include <windows.h>

#include <atomic>

enum : DWORD {
  TRACE_TO_FILE = 0x01,        // lines go to the trace file through the shared writer
  TRACE_TIME_PREFIX = 0x02,    // time of day in the prefix of lines that begin with a newline
  TRACE_THREAD_PREFIX = 0x04,  // calling thread's id in the prefix
  TRACE_ENABLED = 0x08,        // every formatting call tests this bit first
  TRACE_EXACT_SIZES = 0x10,    // size texts as exact grouped digits instead of KB/MB
  TRACE_HANDLE_PREFIX = 0x20,  // process handle count in the prefix
  TRACE_TO_DEBUGGER = 0x40,    // lines go to OutputDebugStringA
};

constexpr DWORD kTraceFlagsInitial = TRACE_EXACT_SIZES;

// One word per module; read at the moment each bit is needed, from any thread.
extern std::atomic<DWORD> TraceFlags;
