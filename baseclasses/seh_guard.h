// A structured-exception guard: runs a piece of code so that a processor fault
// inside it (access violation, illegal instruction, integer division by zero,
// ...) returns to the guard's caller instead of ending the host's process.
//
// The windows build registers a frame-based exception handler for the call
// whose filter accepts every exception; the native build realises the same
// with a per-thread signal guard (SIGSEGV, SIGBUS, SIGFPE, SIGILL) that hands
// faults outside any guard on to the handler that was installed before it (so
// a sanitizer's own SIGSEGV report keeps working).
//
// What a caught fault leaves behind: the guarded code is abandoned where it
// faulted, without unwinding. Whatever it had allocated and not yet freed (the
// codec's context and row table of the frame being coded) is lost, and any
// lock it held stays held; guard only code that takes no locks. Exception
// handlers registered inside the guarded code are dropped unrun. On i686 the
// recovery path empties the MMX state, since the fault may have interrupted an
// MMX kernel and left the x87 registers unusable for the host.
#pragma once

// Calls body(context) under the guard. True when body returned normally, false
// when a fault inside it was caught. Guards may nest; each thread has its own.
bool RunUnderFaultGuard(void (*body)(void *context), void *context);
