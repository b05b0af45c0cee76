// Critical sections: a recursive pthread mutex kept inside the record.
#include <windows.h>

#include <pthread.h>

#include <new>

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::Opaque), "mutex must fit the record");
static_assert(alignof(pthread_mutex_t) <= 8, "mutex alignment");

static pthread_mutex_t *MutexOf(LPCRITICAL_SECTION section) {
  return reinterpret_cast<pthread_mutex_t *>(section->Opaque);
}

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (lpCriticalSection->Opaque) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
  lpCriticalSection->RecursionCount = 0;
  lpCriticalSection->OwningThread = 0;
}

extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_destroy(MutexOf(lpCriticalSection));
}

extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  pthread_mutex_lock(MutexOf(lpCriticalSection));
  if (lpCriticalSection->RecursionCount++ == 0) lpCriticalSection->OwningThread = GetCurrentThreadId();
}

extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (pthread_mutex_trylock(MutexOf(lpCriticalSection)) != 0) return FALSE;
  if (lpCriticalSection->RecursionCount++ == 0) lpCriticalSection->OwningThread = GetCurrentThreadId();
  return TRUE;
}

extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  if (--lpCriticalSection->RecursionCount == 0) lpCriticalSection->OwningThread = 0;
  pthread_mutex_unlock(MutexOf(lpCriticalSection));
}
