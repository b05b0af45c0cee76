// System information: the values 32-bit Windows reports for pages and views.
#include <windows.h>

#include <unistd.h>

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  *lpSystemInfo = SYSTEM_INFO{};
  lpSystemInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  lpSystemInfo->dwPageSize = 4096;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  lpSystemInfo->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  lpSystemInfo->dwActiveProcessorMask =
      lpSystemInfo->dwNumberOfProcessors >= 32 ? ~static_cast<DWORD_PTR>(0) >> (sizeof(DWORD_PTR) * 8 - 32)
                                               : (static_cast<DWORD_PTR>(1) << lpSystemInfo->dwNumberOfProcessors) - 1;
  lpSystemInfo->dwProcessorType = 586;  // PROCESSOR_INTEL_PENTIUM
  lpSystemInfo->dwAllocationGranularity = 65536;
  lpSystemInfo->wProcessorLevel = 6;
}
