// DllMain, the module's use count and the class-object exports.
#include <new>

#include "baseclasses/com_base.h"
#include "server/class_factory.h"
#include "server/exports.h"
#include "server/module_state.h"

HINSTANCE ModuleInstanceHandle = nullptr;

BOOL IsModuleInUse() { return ReadModuleObjectCount() != 0; }

void LockModule() { InterlockedIncrement(&ModuleObjectCount); }

void UnlockModule() { InterlockedDecrement(&ModuleObjectCount); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ModuleInstanceHandle = module;
  return TRUE;
}

#ifndef _WIN32
// No loader calls DllMain outside Windows: attach the module when it is
// loaded, with the handle the loader would have passed.
__attribute__((constructor)) static void AttachModule() {
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&AttachModule), &module)) {
    DllMain(module, DLL_PROCESS_ATTACH, nullptr);
  }
}
#endif

STDAPI DllCanUnloadNow(void) { return IsModuleInUse() ? S_FALSE : S_OK; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv) {
  const ClassFactoryEntry &entry = ClassFactoryTable[0];
  if (!IsEqualCLSID(rclsid, *entry.Clsid)) {
    if (ppv != nullptr) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  auto *factory = new (std::nothrow) MediaFoundationSamples::ClassFactory(entry.CreateFunction);
  if (factory == nullptr) {
    if (ppv != nullptr) *ppv = nullptr;
    return E_OUTOFMEMORY;
  }
  if (ppv == nullptr) {
    factory->Release();
    return E_POINTER;
  }
  // The caller's reference comes from the query; the creation reference goes,
  // so a refused interface leaves nothing behind.
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}
