// The DirectShow base classes' critical-section wrapper: a recursive lock over
// a CRITICAL_SECTION. No SDK ships it, so it is ours in both builds.
#pragma once
#include <windows.h>

class CCritSec {
 public:
  CCritSec() { InitializeCriticalSection(&m_CritSec); }
  ~CCritSec() { DeleteCriticalSection(&m_CritSec); }
  CCritSec(const CCritSec &) = delete;
  CCritSec &operator=(const CCritSec &) = delete;

  // The owning thread may lock again; each Lock needs its Unlock.
  void Lock() { EnterCriticalSection(&m_CritSec); }
  void Unlock() { LeaveCriticalSection(&m_CritSec); }

 private:
  CRITICAL_SECTION m_CritSec;
};
