// Scoped lock over the base classes' critical-section wrapper.
#pragma once
#include "baseclasses/critsec.h"

class CLockGuard {
 public:
  explicit CLockGuard(CCritSec *lock) : m_lock(lock) { m_lock->Lock(); }
  ~CLockGuard() { m_lock->Unlock(); }
  CLockGuard(const CLockGuard &) = delete;
  CLockGuard &operator=(const CLockGuard &) = delete;

 private:
  CCritSec *m_lock;
};
