// Message boxes: there is no display, so each box is recorded for tests and answered with
// its first button (OK, Abort, Yes or Retry), as a user who accepts it would.
#include <windows.h>
#include <platform_test_records.h>

#include <mutex>

#include "platform/src/kernel/utf8_text.h"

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
  return Record(hWnd, kernel::Utf8(lpText), lpCaption != nullptr ? kernel::Utf8(lpCaption) : "Error", uType);
}

std::vector<PlatformTestMessageBox> PlatformTestTakeMessageBoxes() {
  std::lock_guard<std::mutex> hold(BoxLock());
  std::vector<PlatformTestMessageBox> taken;
  taken.swap(Boxes());
  return taken;
}
