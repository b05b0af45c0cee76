// Modules over the dynamic loader: a handle is the image base that dladdr reports.
#include <windows.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  return std::string(path, (size_t)n);
}

bool IsExecutable(HMODULE module) { return module == nullptr || module == GetModuleHandleA(nullptr); }

// Path and base of the object that holds an address; false when no object holds it.
bool ObjectAt(const void *address, std::string *path, HMODULE *base) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return false;
  if (base != nullptr) *base = static_cast<HMODULE>(info.dli_fbase);
  if (path != nullptr) {
    char resolved[PATH_MAX];
    *path = info.dli_fname != nullptr && realpath(info.dli_fname, resolved) != nullptr ? resolved : "";
  }
  return true;
}

}  // namespace

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) {
    // The executable's program headers lie inside its image, whether or not it is
    // position-independent.
    HMODULE module = nullptr;
    ObjectAt(reinterpret_cast<const void *>(getauxval(AT_PHDR)), nullptr, &module);
    return module;
  }
  void *handle = dlopen(lpModuleName, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  struct link_map *map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  dlclose(handle);
  return map != nullptr ? reinterpret_cast<HMODULE>(map->l_addr) : nullptr;
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string path;
  if (IsExecutable(hModule)) {
    path = ExecutablePath();
  } else if (!ObjectAt(hModule, &path, nullptr)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  if (path.size() + 1 > nSize) {
    std::memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)path.size();
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (lpLibFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void *handle = dlopen(lpLibFileName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  struct link_map *map = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &map);
  return map != nullptr ? reinterpret_cast<HMODULE>(map->l_addr) : nullptr;
}

// The loader's handle of a module given by its base, taking one more reference.
static void *LoaderHandle(HMODULE module) {
  std::string path;
  if (!ObjectAt(module, &path, nullptr) || path.empty()) return nullptr;
  return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void *handle = IsExecutable(hModule) ? dlopen(nullptr, RTLD_NOW) : LoaderHandle(hModule);
  if (handle == nullptr || lpProcName == nullptr) {
    SetLastError(handle == nullptr ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void *symbol = dlsym(handle, lpProcName);
  dlclose(handle);
  if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  void *handle = LoaderHandle(hLibModule);
  if (handle == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  dlclose(handle);  // the reference LoaderHandle took
  dlclose(handle);  // the reference LoadLibraryA took
  return TRUE;
}
