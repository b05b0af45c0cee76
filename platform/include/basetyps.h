// COM declaration macros and the __uuidof emulation (native build only).
#pragma once
#include <winnt.h>
#include <guiddef.h>

#ifndef EXTERN_C
#define EXTERN_C extern "C"
#endif
#define interface struct
#define PURE = 0
#define THIS_
#define THIS void
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C type STDAPICALLTYPE
#define STDAPIV EXTERN_C HRESULT
#define DECLARE_INTERFACE(iface) interface DECLSPEC_NOVTABLE iface
#define DECLARE_INTERFACE_(iface, base) interface DECLSPEC_NOVTABLE iface : public base
#define MIDL_INTERFACE(x) struct DECLSPEC_NOVTABLE
#define BEGIN_INTERFACE
#define END_INTERFACE

// g++ has no __uuidof: each interface binds its IID to its type, as mingw-w64 does,
// so QITABENT, IID_PPV_ARGS and QueryInterface<Q> read the same in both builds.
template <typename T>
const GUID &PlatformUuidOf();
#define __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)       \
  extern "C++" {                                                             \
  template <>                                                                \
  inline const GUID &PlatformUuidOf<type>() {                                \
    static const GUID uuid = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};   \
    return uuid;                                                             \
  }                                                                          \
  template <>                                                                \
  inline const GUID &PlatformUuidOf<type *>() {                              \
    return PlatformUuidOf<type>();                                           \
  }                                                                          \
  }
#define __uuidof(type) PlatformUuidOf<__typeof__(type)>()
