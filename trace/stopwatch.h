// Elapsed-time meter in milliseconds on the performance counter, falling back
// to the tick count, with a text form and an optional label that makes it a
// scoped timing trace.
#pragma once
#include <windows.h>

#include <cstdarg>

#include "trace/trace_format.h"

class CStopwatch {
 public:
  // label: a format with one %s for the elapsed text, traced by the
  // destructor when the elapsed time is above the threshold; null for none.
  CStopwatch(const char *label, LONG thresholdMs, HRESULT *result);
  ~CStopwatch();
  CStopwatch(const CStopwatch &) = delete;
  CStopwatch &operator=(const CStopwatch &) = delete;

  HRESULT Restart();
  HRESULT RestartWithLabel(const char *label);
  // Milliseconds since the start plus the accumulated offset, at most 0x7FFFFFFF
  // on the counter; on the tick count it wraps after 49.7 days.
  LONGLONG ElapsedMs();
  const char *ElapsedText();
  const char *FormatMs(DWORD milliseconds);
  // Adds the running interval to the offset; the start stays.
  int Accumulate();
  // Moves the start back by the given time.
  void Advance(DWORD milliseconds);
  void TraceElapsedAbove(LONG thresholdMs, const char *format);

 private:
  static constexpr LONGLONG kUnusableCounter = -1;
  bool CopyLabel(const char *label);
  void FreeLabel();

  char *m_label;
  LONGLONG m_frequency;
  LONGLONG m_startCounter;
  LONGLONG m_offset;
  DWORD m_startTick;
  char m_text[50];
  LONG m_threshold;
};

// Traces the format with its arguments when the stopwatch is above the threshold.
void TraceIfElapsedAbove(CStopwatch *stopwatch, LONG thresholdMs, const char *format, ...) TRACE_PRINTF_FORMAT(3, 4);
