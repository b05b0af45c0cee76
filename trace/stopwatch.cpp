#include "trace/stopwatch.h"

#include <cstdio>
#include <cstring>

#include "trace/last_error_hresult.h"
#include "trace/trace_calls.h"

CStopwatch::CStopwatch(const char *label, LONG thresholdMs, HRESULT *result)
    : m_label(nullptr),
      m_frequency(0),
      m_startCounter(kUnusableCounter),
      m_offset(0),
      m_startTick(GetTickCount()),
      m_text(),
      m_threshold(thresholdMs) {
  // Without its label the stopwatch still measures, on the tick count from now.
  HRESULT hr = CopyLabel(label) ? Restart() : E_OUTOFMEMORY;
  if (result != nullptr) *result = hr;
}

CStopwatch::~CStopwatch() {
  if (m_label == nullptr) return;
  if (static_cast<LONG>(ElapsedMs()) > m_threshold) {
    ElapsedText();
    TracePrintf(m_label, m_text);
  }
  FreeLabel();
}

bool CStopwatch::CopyLabel(const char *label) {
  if (label == nullptr) return true;
  size_t size = strlen(label) + 1;
  m_label = static_cast<char *>(HeapAlloc(GetProcessHeap(), 0, size));
  if (m_label == nullptr) return false;
  memcpy(m_label, label, size);
  return true;
}

void CStopwatch::FreeLabel() {
  if (m_label != nullptr) HeapFree(GetProcessHeap(), 0, m_label);
  m_label = nullptr;
}

HRESULT CStopwatch::Restart() {
  HRESULT hr = S_OK;
  m_startTick = GetTickCount();
  if (m_frequency == 0) {
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency)) m_frequency = frequency.QuadPart;
    else hr = HResultFromLastError();
  }
  LARGE_INTEGER counter;
  if (QueryPerformanceCounter(&counter)) {
    m_startCounter = counter.QuadPart;
  } else {
    m_startCounter = kUnusableCounter;
    hr = HResultFromLastError();
  }
  return hr;
}

HRESULT CStopwatch::RestartWithLabel(const char *label) {
  FreeLabel();
  if (!CopyLabel(label)) return E_OUTOFMEMORY;
  return Restart();
}

LONGLONG CStopwatch::ElapsedMs() {
  LARGE_INTEGER now;
  if (m_frequency == 0 || m_startCounter == kUnusableCounter || !QueryPerformanceCounter(&now)) {
    DWORD ms = GetTickCount() - m_startTick + static_cast<DWORD>(m_offset);
    return static_cast<LONGLONG>(ms);
  }
  LONGLONG counts = (now.QuadPart - m_startCounter) + m_offset;
  // Split so that counts x 1000 cannot overflow for long runs at high frequencies.
  LONGLONG ms = (counts / m_frequency) * 1000 + (counts % m_frequency) * 1000 / m_frequency;
  return ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms;
}

const char *CStopwatch::FormatMs(DWORD milliseconds) {
  unsigned ms = milliseconds;
  if (ms < 1000) snprintf(m_text, sizeof m_text, "%03ums", ms);
  else snprintf(m_text, sizeof m_text, "%u.%03us", ms / 1000, ms % 1000);
  return m_text;
}

const char *CStopwatch::ElapsedText() { return FormatMs(static_cast<DWORD>(ElapsedMs())); }

int CStopwatch::Accumulate() {
  LARGE_INTEGER now;
  if (m_frequency != 0 && m_startCounter != kUnusableCounter && QueryPerformanceCounter(&now))
    m_offset += now.QuadPart - m_startCounter;
  else
    m_offset += static_cast<DWORD>(GetTickCount() - m_startTick);
  return 0;
}

void CStopwatch::Advance(DWORD milliseconds) {
  m_startTick -= milliseconds;
  if (m_frequency != 0 && m_startCounter != kUnusableCounter) {
    m_startCounter -= static_cast<LONGLONG>(milliseconds) * m_frequency / 1000;
    if (m_startCounter == kUnusableCounter) m_startCounter = 0;
  }
}

void CStopwatch::TraceElapsedAbove(LONG thresholdMs, const char *format) {
  if (static_cast<LONG>(ElapsedMs()) > thresholdMs) {
    ElapsedText();
    TracePrintf(format, m_text);
  }
}

void TraceIfElapsedAbove(CStopwatch *stopwatch, LONG thresholdMs, const char *format, ...) {
  if (static_cast<LONG>(stopwatch->ElapsedMs()) <= thresholdMs) return;
  va_list arguments;
  va_start(arguments, format);
  TraceVPrintf(format, arguments);
  va_end(arguments);
}
