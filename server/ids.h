// The system's own identifiers, fixed for every build, and the automation
// interface that the type library (TMFEncMJPEG.idl) describes. The values here
// and in the .idl must stay equal; a test compares them with the compiled
// type library.
#pragma once
#include <windows.h>
#include <oaidl.h>

// The encoder's COM class (coclass TMFEncMJPEG).
extern "C" const CLSID CLSID_TMFEncMJPEG;
// The type library TMFEncMJPEGLib, version 1.0.
extern "C" const GUID LIBID_TMFEncMJPEGLib;
// The dual automation interface ITMFEncMJPEG.
extern "C" const IID IID_ITMFEncMJPEG;
// Key of the UINT32 sampling attribute in the transform's attribute store.
extern "C" const GUID MJPEGSamplingAttribute;

constexpr WORD TypeLibraryMajorVersion = 1;
constexpr WORD TypeLibraryMinorVersion = 0;

// The sampling modes, as the type library's enumeration gives them.
enum MJPEGSamplingConstants {
  SAMPLING_444 = 0,  // no chroma subsampling
  SAMPLING_422 = 1,  // chroma halved horizontally
  SAMPLING_411 = 2,  // chroma halved horizontally and vertically
};

// Dual interface with no members of its own: automation clients see only
// IDispatch, answered from the type library.
struct ITMFEncMJPEG : public IDispatch {};
