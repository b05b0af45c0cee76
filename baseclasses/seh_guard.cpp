// The structured-exception guard in both builds (see seh_guard.h).
#include "baseclasses/seh_guard.h"

#if defined(_WIN32)

#include <windows.h>
#if defined(__i386__)
#include <mmintrin.h>
#endif

#if !defined(__i386__)
#error "the frame-based guard is written for the i686 exception chain"
#endif

namespace {

// An EXCEPTION_REGISTRATION_RECORD as the system walks it (next, handler),
// followed by the place to resume at after a fault.
struct GuardRecord {
  GuardRecord *Next;
  PEXCEPTION_ROUTINE Handler;
  void *Resume[5];  // __builtin_setjmp's buffer: frame, resume address, stack
};

// Every exception that reaches this frame is accepted: resume after the guard.
// The unwinding calls of an outer handler's unwind pass are declined.
EXCEPTION_DISPOSITION NTAPI GuardHandler(EXCEPTION_RECORD *record, PVOID establisherFrame, CONTEXT *, PVOID) {
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) return ExceptionContinueSearch;
  __builtin_longjmp(static_cast<GuardRecord *>(establisherFrame)->Resume, 1);
}

// The fault may have struck inside an MMX kernel, which shares the x87
// registers: leave the processor in floating-point state for the host.
__attribute__((target("mmx"))) void EmptyMmxState() { _mm_empty(); }

// The head of this thread's exception chain, the first word of its thread
// information block (fs:0).
void *ExceptionChain() {
  void *head;
  __asm__ __volatile__("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetExceptionChain(void *head) { __asm__ __volatile__("movl %0, %%fs:0" : : "r"(head) : "memory"); }

}  // namespace

bool RunUnderFaultGuard(void (*body)(void *context), void *context) {
  // The record must live on this thread's stack for the system to accept it.
  volatile GuardRecord record;
  record.Next = static_cast<GuardRecord *>(ExceptionChain());
  record.Handler = GuardHandler;
  if (__builtin_setjmp(const_cast<void **>(record.Resume)) != 0) {
    // The dispatcher's own records and any the guarded code pushed lie below
    // ours on the stack just left: the chain resumes at our caller's.
    SetExceptionChain(record.Next);
    if (IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE)) EmptyMmxState();
    return false;
  }
  SetExceptionChain(const_cast<GuardRecord *>(&record));
  body(context);
  SetExceptionChain(record.Next);
  return true;
}

#else  // the native build: a per-thread signal guard

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <cstddef>

namespace {

// Faults a processor raises synchronously.
constexpr int GuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t GuardedSignalCount = sizeof(GuardedSignals) / sizeof(GuardedSignals[0]);

struct GuardFrame {
  sigjmp_buf Resume;
  GuardFrame *Outer;
};

// The innermost guard of this thread, or null.
thread_local GuardFrame *CurrentGuard = nullptr;

// The handlers found before ours, to which faults outside a guard go.
struct sigaction PreviousActions[GuardedSignalCount];
pthread_mutex_t InstallLock = PTHREAD_MUTEX_INITIALIZER;

void FaultHandler(int signal, siginfo_t *info, void *machineContext);

void PassOn(size_t index, int signal, siginfo_t *info, void *machineContext) {
  const struct sigaction &previous = PreviousActions[index];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, machineContext);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  // No one else handles it: the default action, as without the guard. A
  // synchronous fault repeats when the handler returns; raise covers the rest.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

void FaultHandler(int signal, siginfo_t *info, void *machineContext) {
  GuardFrame *frame = CurrentGuard;
  if (frame != nullptr) siglongjmp(frame->Resume, 1);
  for (size_t index = 0; index < GuardedSignalCount; ++index)
    if (GuardedSignals[index] == signal) PassOn(index, signal, info, machineContext);
}

bool IsOurs(const struct sigaction &action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == FaultHandler;
}

// Puts our handler in front of whatever is installed now. Checked on every
// guarded call, so that a handler installed later (a sanitizer's, a host's)
// keeps its faults and the guard keeps working.
void EnsureHandlersInstalled() {
  pthread_mutex_lock(&InstallLock);
  for (size_t index = 0; index < GuardedSignalCount; ++index) {
    struct sigaction current = {};
    if (sigaction(GuardedSignals[index], nullptr, &current) != 0 || IsOurs(current)) continue;
    struct sigaction ours = {};
    ours.sa_sigaction = FaultHandler;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    if (sigaction(GuardedSignals[index], &ours, &current) == 0) PreviousActions[index] = current;
  }
  pthread_mutex_unlock(&InstallLock);
}

}  // namespace

bool RunUnderFaultGuard(void (*body)(void *context), void *context) {
  EnsureHandlersInstalled();
  GuardFrame frame;
  frame.Outer = CurrentGuard;
  // The signal mask is saved, so that the signal blocked while its handler
  // runs is unblocked again after the jump out of it.
  if (sigsetjmp(frame.Resume, 1) != 0) {
    CurrentGuard = frame.Outer;
    return false;
  }
  CurrentGuard = &frame;
  body(context);
  CurrentGuard = frame.Outer;
  return true;
}

#endif
