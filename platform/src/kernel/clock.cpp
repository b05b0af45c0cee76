// Clocks and sleep, on the real clock or on the tests' fake clock.
#include "kernel_objects.h"

#include <platform_test_seams.h>

#include <sched.h>
#include <time.h>

#include <atomic>
#include <mutex>

namespace {

constexpr LONGLONG kCounterFrequency = 10000000;  // 100 ns units
constexpr LONGLONG kMsPerDay = 86400000;

std::atomic<bool> g_fake{false};
std::atomic<bool> g_counterFails{false};
std::atomic<ULONGLONG> g_fakeNowMs{0};
// Fake local time at fake clock 0, in milliseconds since 1601-01-01.
std::atomic<LONGLONG> g_fakeLocalBase{0};

ULONGLONG MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000 + static_cast<ULONGLONG>(now.tv_nsec / 1000000);
}

// Days from 1601-01-01 to the given date (proleptic Gregorian), and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  y -= m <= 2;
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const LONGLONG daysFrom1970 = era * 146097 + static_cast<LONGLONG>(doe) - 719468;
  return daysFrom1970 + 134774;  // 1601-01-01 is 134774 days before 1970-01-01
}

void CivilFromMs(LONGLONG ms, SYSTEMTIME *out) {
  LONGLONG days = ms / kMsPerDay;
  LONGLONG rest = ms % kMsPerDay;
  out->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  LONGLONG z = days - 134774 + 719468;
  const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  out->wYear = static_cast<WORD>(static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2));
  out->wMonth = static_cast<WORD>(m);
  out->wDay = static_cast<WORD>(d);
  out->wHour = static_cast<WORD>(rest / 3600000);
  out->wMinute = static_cast<WORD>(rest / 60000 % 60);
  out->wSecond = static_cast<WORD>(rest / 1000 % 60);
  out->wMilliseconds = static_cast<WORD>(rest % 1000);
}

LONGLONG MsFromCivil(const SYSTEMTIME &t) {
  return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * kMsPerDay + t.wHour * 3600000LL + t.wMinute * 60000LL +
         t.wSecond * 1000LL + t.wMilliseconds;
}

void RealTime(SYSTEMTIME *out, bool local) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  tm parts;
  if (local) localtime_r(&seconds, &parts);
  else gmtime_r(&seconds, &parts);
  out->wYear = static_cast<WORD>(parts.tm_year + 1900);
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

}  // namespace

namespace kernel {
bool FakeClockActive() { return g_fake.load(); }
ULONGLONG NowMs() { return g_fake.load() ? g_fakeNowMs.load() : MonotonicMs(); }
}  // namespace kernel

void PlatformTestSetFakeClock(const SYSTEMTIME *localTime) {
  if (localTime == nullptr) {
    g_fake = false;
    return;
  }
  // The fake tick count starts where the real one stands, so running timers keep their order.
  ULONGLONG now = MonotonicMs();
  g_fakeNowMs = now;
  g_fakeLocalBase = MsFromCivil(*localTime) - static_cast<LONGLONG>(now);
  g_fake = true;
}

void PlatformTestAdvanceClock(DWORD milliseconds) { g_fakeNowMs += milliseconds; }

void PlatformTestSetPerformanceCounterFails(BOOL fails) { g_counterFails = fails != FALSE; }

extern "C" DWORD WINAPI GetTickCount(void) { return static_cast<DWORD>(kernel::NowMs()); }
extern "C" ULONGLONG WINAPI GetTickCount64(void) { return kernel::NowMs(); }

extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER *lpFrequency) {
  if (g_counterFails) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  lpFrequency->QuadPart = kCounterFrequency;
  return TRUE;
}

extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER *lpPerformanceCount) {
  if (g_counterFails) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (g_fake) {
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(g_fakeNowMs.load()) * (kCounterFrequency / 1000);
  } else {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    lpPerformanceCount->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kCounterFrequency + now.tv_nsec / 100;
  }
  return TRUE;
}

extern "C" void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (g_fake) CivilFromMs(g_fakeLocalBase.load() + static_cast<LONGLONG>(g_fakeNowMs.load()), lpSystemTime);
  else RealTime(lpSystemTime, true);
}

// Under the fake clock the local time zone is taken as UTC.
extern "C" void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (g_fake) CivilFromMs(g_fakeLocalBase.load() + static_cast<LONGLONG>(g_fakeNowMs.load()), lpSystemTime);
  else RealTime(lpSystemTime, false);
}

extern "C" void WINAPI Sleep(DWORD dwMilliseconds) {
  if (g_fake) {
    g_fakeNowMs += dwMilliseconds;
    sched_yield();
    return;
  }
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  timespec wait{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0) {
  }
}
