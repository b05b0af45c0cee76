#include "trace/owner_crit_sec.h"

COwnerCritSec::COwnerCritSec() : m_owner(0), m_count(0) { InitializeCriticalSection(&m_section); }

COwnerCritSec::~COwnerCritSec() { DeleteCriticalSection(&m_section); }

DWORD COwnerCritSec::Owner() const {
  return static_cast<DWORD>(InterlockedCompareExchange(const_cast<volatile LONG *>(&m_owner), 0, 0));
}

void COwnerCritSec::Lock() {
  DWORD caller = GetCurrentThreadId();
  EnterCriticalSection(&m_section);
  if (m_count++ == 0) InterlockedExchange(&m_owner, static_cast<LONG>(caller));
}

BOOL COwnerCritSec::TryLock() {
  DWORD caller = GetCurrentThreadId();
  DWORD owner = Owner();
  if (owner != 0 && owner != caller) return FALSE;
  if (!TryEnterCriticalSection(&m_section)) return FALSE;
  if (m_count++ == 0) InterlockedExchange(&m_owner, static_cast<LONG>(caller));
  return TRUE;
}

void COwnerCritSec::Unlock() {
  if (--m_count == 0) InterlockedExchange(&m_owner, 0);
  LeaveCriticalSection(&m_section);
}
