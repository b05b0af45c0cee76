// A recursive lock that knows its owner thread and recursion count, with a
// try-lock that gives up at once when another thread owns it.
#pragma once
#include <windows.h>

class COwnerCritSec {
 public:
  COwnerCritSec();
  ~COwnerCritSec();
  COwnerCritSec(const COwnerCritSec &) = delete;
  COwnerCritSec &operator=(const COwnerCritSec &) = delete;

  void Lock();
  // FALSE without waiting when another thread owns the lock or holds the section.
  BOOL TryLock();
  void Unlock();

  // The holder's thread id (0 when free) and its recursion count.
  DWORD Owner() const;
  LONG Count() const { return m_count; }

 private:
  CRITICAL_SECTION m_section;
  volatile LONG m_owner;  // a thread id; read without the section by TryLock
  LONG m_count;
};
