// Modules over the dynamic loader: a module handle is the load address of a
// shared object (or of the program), as an HMODULE is the image base on
// Windows. The loader's own reference count stands in for the module's.
#include <windows.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The load address of the object behind a dlopen handle.
HMODULE BaseOfHandle(void *handle) {
  struct link_map *map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info info;
  if (dladdr(map->l_ld, &info) == 0) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

HMODULE ProgramBase() {
  void *program = dlopen(nullptr, RTLD_LAZY);
  if (program == nullptr) return nullptr;
  HMODULE base = BaseOfHandle(program);
  dlclose(program);
  return base;
}

// The path of the object loaded at base, or null when nothing is loaded there.
bool ModulePath(HMODULE module, char (&path)[PATH_MAX]) {
  if (module == nullptr || module == ProgramBase()) {
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0) return false;
    path[length] = '\0';
    return true;
  }
  Dl_info info;
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr) return false;
  if (realpath(info.dli_fname, path) == nullptr) return false;
  return true;
}

// A new loader reference to the object at base; null when there is none.
void *OpenLoaded(HMODULE module) {
  if (module == nullptr) return nullptr;
  if (module == ProgramBase()) return dlopen(nullptr, RTLD_LAZY);
  char path[PATH_MAX];
  if (!ModulePath(module, path)) return nullptr;
  return dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
}

}  // namespace

extern "C" {

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void *handle = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The reference stays with the module until FreeLibrary.
  HMODULE base = BaseOfHandle(handle);
  if (base == nullptr) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
  }
  return base;
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  void *handle = OpenLoaded(hLibModule);
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dlclose(handle);  // the reference just taken
  dlclose(handle);  // the reference LoadLibraryA gave
  return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void *handle = hModule == nullptr ? dlopen(nullptr, RTLD_LAZY) : OpenLoaded(hModule);
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void *symbol = lpProcName == nullptr ? nullptr : dlsym(handle, lpProcName);
  dlclose(handle);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  FARPROC function;
  static_assert(sizeof function == sizeof symbol, "function and data pointers differ");
  memcpy(&function, &symbol, sizeof function);
  return function;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  HMODULE module = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, lpModuleName, &module) ? module : nullptr;
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE *phModule) {
  if (phModule == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  HMODULE module = nullptr;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    if (dladdr(lpModuleName, &info) != 0) module = static_cast<HMODULE>(info.dli_fbase);
  } else if (lpModuleName == nullptr) {
    module = ProgramBase();
  } else {
    void *handle = dlopen(lpModuleName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) {
      module = BaseOfHandle(handle);
      dlclose(handle);
    }
  }
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // Without UNCHANGED_REFCOUNT the caller owns a reference, as after
  // LoadLibrary; pinning keeps the module for the process's life.
  if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    void *handle = OpenLoaded(module);
    if (handle != nullptr && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN)) {
      char path[PATH_MAX];
      if (ModulePath(module, path)) dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
  }
  *phModule = module;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  char path[PATH_MAX];
  if (!ModulePath(hModule, path)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (nSize == 0 || lpFilename == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t length = strlen(path);
  if (length >= nSize) {
    memcpy(lpFilename, path, nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpFilename, path, length + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length);
}

}  // extern "C"
