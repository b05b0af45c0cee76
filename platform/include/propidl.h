// PROPVARIANT, the value record of attribute stores (native build only).
#pragma once
#include <cstring>
#include <oaidl.h>
#include <wtypes.h>

typedef struct tagCAUB {
  ULONG cElems;
  UCHAR *pElems;
} CAUB;
typedef struct tagCAUI {
  ULONG cElems;
  USHORT *pElems;
} CAUI;
typedef struct tagCAUL {
  ULONG cElems;
  ULONG *pElems;
} CAUL;
typedef struct tagCACLSID {
  ULONG cElems;
  CLSID *pElems;
} CACLSID;
typedef struct tagCALPWSTR {
  ULONG cElems;
  LPWSTR *pElems;
} CALPWSTR;

typedef struct tagPROPVARIANT PROPVARIANT, *LPPROPVARIANT;
struct tagPROPVARIANT {
  union {
    struct {
      VARTYPE vt;
      WORD wReserved1;
      WORD wReserved2;
      WORD wReserved3;
      union {
        CHAR cVal;
        UCHAR bVal;
        SHORT iVal;
        USHORT uiVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        LARGE_INTEGER hVal;
        ULARGE_INTEGER uhVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        CLSID *puuid;
        BLOB blob;
        BSTR bstrVal;
        LPSTR pszVal;
        LPWSTR pwszVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
        SAFEARRAY *parray;
        CAUB caub;
        CAUI caui;
        CAUL caul;
        CACLSID cauuid;
        CALPWSTR calpwstr;
        PROPVARIANT *pvarVal;
        PVOID byref;
      };
    };
    DECIMAL decVal;
  };
};
typedef const PROPVARIANT &REFPROPVARIANT;

#define WINOLEAPI STDAPI
// Frees what the value owns (string, GUID, blob or vector on the task allocator, interface
// reference) and leaves it VT_EMPTY; DISP_E_BADVARTYPE for a type it does not know.
WINOLEAPI PropVariantClear(PROPVARIANT *pvar);
// A deep copy: strings, GUIDs and blobs are duplicated, interfaces AddRef'd.
WINOLEAPI PropVariantCopy(PROPVARIANT *pvarDest, const PROPVARIANT *pvarSrc);
inline void PropVariantInit(PROPVARIANT *pvar) { std::memset(pvar, 0, sizeof(PROPVARIANT)); }
