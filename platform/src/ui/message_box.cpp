// Message boxes: there is no display, so each box is recorded for tests and answered with
// its first button (OK, Abort, Yes or Retry), as a user who accepts it would.
#include <windows.h>
#include <platform_test_records.h>

#include <mutex>

namespace {

std::mutex &BoxLock() {
  static std::mutex lock;
  return lock;
}

std::vector<PlatformTestMessageBox> &Boxes() {
  static std::vector<PlatformTestMessageBox> boxes;
  return boxes;
}

int FirstButton(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

std::string Utf8(LPCWSTR text) {
  std::string out;
  if (text == nullptr) return out;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return out;
  out.resize((size_t)bytes);
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  out.resize((size_t)bytes - 1);
  return out;
}

int Record(HWND owner, std::string text, std::string caption, UINT type) {
  std::lock_guard<std::mutex> hold(BoxLock());
  Boxes().push_back(PlatformTestMessageBox{owner, std::move(text), std::move(caption), type});
  return FirstButton(type);
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return Record(hWnd, lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "Error", uType);
}

extern "C" int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  return Record(hWnd, Utf8(lpText), lpCaption != nullptr ? Utf8(lpCaption) : "Error", uType);
}

std::vector<PlatformTestMessageBox> PlatformTestTakeMessageBoxes() {
  std::lock_guard<std::mutex> hold(BoxLock());
  std::vector<PlatformTestMessageBox> taken;
  taken.swap(Boxes());
  return taken;
}
