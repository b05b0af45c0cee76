// Drive root and the mapping of Windows paths onto it.
#include "drive_paths.h"

#include <platform_test_seams.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/src/kernel/utf8_text.h"

namespace {

std::mutex g_lock;
std::string *g_root = nullptr;    // set by the test seam; else the environment or the default
std::string *g_denied = nullptr;  // folder where creating files is denied

std::string DriveRoot() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_root != nullptr) return *g_root;
  const char *setting = getenv("MJPEG_DRIVE_ROOT");
  if (setting != nullptr && setting[0] != '\0') return setting;
  return "/tmp/mjpeg-drives-" + std::to_string(getuid());
}

void MakeFolders(const std::string &path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0777);
  mkdir(path.c_str(), 0777);
}

std::string Slashes(std::string path) {
  for (char &c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FromWindows(std::string path) {
  if (path.compare(0, 4, "\\\\?\\") == 0) path.erase(0, 4);
  char drive = 0;
  if (path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0]))) {
    drive = static_cast<char>(tolower(static_cast<unsigned char>(path[0])));
    path.erase(0, 2);
  } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
    drive = 'c';
  }
  if (drive == 0) return Slashes(path);
  std::string folder = DriveRoot() + "/" + drive;
  MakeFolders(folder);
  while (!path.empty() && (path[0] == '\\' || path[0] == '/')) path.erase(0, 1);
  return path.empty() ? folder : folder + "/" + Slashes(path);
}

}  // namespace

namespace kernel {

std::string NativePath(LPCWSTR windowsPath) { return FromWindows(kernel::Utf8(windowsPath)); }
std::string NativePathA(LPCSTR windowsPath) { return FromWindows(windowsPath); }

bool FileCreationDenied(const std::string &nativePath) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_denied == nullptr) return false;
  size_t slash = nativePath.rfind('/');
  return slash != std::string::npos && nativePath.compare(0, slash, *g_denied) == 0 && slash == g_denied->size();
}

}  // namespace kernel

void PlatformTestSetDriveRoot(const char *folder) {
  std::lock_guard<std::mutex> guard(g_lock);
  delete g_root;
  g_root = folder ? new std::string(folder) : nullptr;
}

void PlatformTestDenyFileCreation(LPCWSTR folder) {
  std::string path = folder ? kernel::NativePath(folder) : std::string();
  std::lock_guard<std::mutex> guard(g_lock);
  delete g_denied;
  g_denied = folder ? new std::string(path) : nullptr;
}
