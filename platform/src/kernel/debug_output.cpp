// Debugger output: stderr, or a capture buffer for tests.
#include <platform_test_seams.h>

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_lock;
bool g_capture = false;
std::string *g_captured = new std::string;  // never destroyed: output may come during exit
}  // namespace

void PlatformTestCaptureDebugOutput(BOOL capture) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_capture = capture != FALSE;
}

std::string PlatformTestTakeDebugOutput() {
  std::lock_guard<std::mutex> guard(g_lock);
  std::string taken;
  taken.swap(*g_captured);
  return taken;
}

extern "C" void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_capture) g_captured->append(lpOutputString);
  else fputs(lpOutputString, stderr);
}

extern "C" void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  int bytes = WideCharToMultiByte(CP_ACP, 0, lpOutputString, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return;
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, lpOutputString, -1, &text[0], bytes, nullptr, nullptr);
  OutputDebugStringA(text.c_str());
}

extern "C" BOOL WINAPI IsDebuggerPresent(void) { return FALSE; }
