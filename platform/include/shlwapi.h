// Light-weight shell utilities (native build only): the table-driven QueryInterface.
#pragma once
#include <objbase.h>

typedef struct {
  const IID *piid;
  int dwOffset;
} QITAB, *LPQITAB;
typedef const QITAB *LPCQITAB;

// Offset of the Ibase part inside a Cderived object (a non-null probe address keeps the cast honest).
#ifndef OFFSETOFCLASS
#define OFFSETOFCLASS(base, derived) ((DWORD)(DWORD_PTR)(static_cast<base *>((derived *)8)) - 8)
#endif
#define QITABENTMULTI(Cthis, Ifoo, Iimpl) {&__uuidof(Ifoo), OFFSETOFCLASS(Iimpl, Cthis)}
#define QITABENTMULTI2(Cthis, Ifoo, Iimpl) {(IID *)&Ifoo, OFFSETOFCLASS(Iimpl, Cthis)}
#define QITABENT(Cthis, Ifoo) QITABENTMULTI(Cthis, Ifoo, Ifoo)

// Walks the table (ended by a null piid) for riid; IID_IUnknown gives the first entry.
// E_POINTER for a null ppv; E_NOINTERFACE with *ppv null when nothing matches.
STDAPI QISearch(void *that, LPCQITAB pqit, REFIID riid, void **ppv);
