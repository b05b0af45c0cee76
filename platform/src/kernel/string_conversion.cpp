// Code-page conversion between 8-bit text and wide text.
#include <windows.h>

#include <cstring>

#include "platform/src/kernel/utf8_text.h"

namespace {

// Windows-1252 0x80-0x9F; 0 where the code page has no character.
const WCHAR kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool IsAnsi(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP || codePage == 1252;
}

// One 8-bit character of code page 1252 for a code point, or -1.
int Cp1252FromCodePoint(unsigned c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && static_cast<unsigned>(kCp1252High[i]) == c) return 0x80 + i;
  return -1;
}

// Decodes one UTF-8 sequence at s (n bytes left); returns its length, 0 when invalid.
int DecodeUtf8(const unsigned char *s, int n, unsigned *out) {
  unsigned c = s[0];
  int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  if (length == 1) {
    *out = c;
    return 1;
  }
  unsigned value = c & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  static const unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMin[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *out = value;
  return length;
}

int EncodeUtf8(unsigned c, char *out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

extern "C" int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                          LPWSTR lpWideCharStr, int cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 || (!IsAnsi(CodePage) && CodePage != CP_UTF8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = cbMultiByte < 0 ? static_cast<int>(strlen(lpMultiByteStr)) + 1 : cbMultiByte;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(lpMultiByteStr);
  int written = 0;
  for (int i = 0; i < n;) {
    unsigned c;
    if (IsAnsi(CodePage)) {
      c = s[i];
      if (c >= 0x80 && c < 0xA0) c = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
      i += 1;
    } else {
      int length = DecodeUtf8(s + i, n - i, &c);
      if (length == 0) {
        if (dwFlags & MB_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        c = 0xFFFD;
        length = 1;
      }
      i += length;
    }
    if (cchWideChar != 0) {
      if (written >= cchWideChar) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      lpWideCharStr[written] = static_cast<WCHAR>(c);
    }
    ++written;
  }
  return written;
}

extern "C" int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                                          LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                          LPBOOL lpUsedDefaultChar) {
  bool utf8 = CodePage == CP_UTF8;
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 || (!IsAnsi(CodePage) && !utf8) ||
      (utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = cchWideChar < 0 ? static_cast<int>(wcslen(lpWideCharStr)) + 1 : cchWideChar;
  char defaultChar = lpDefaultChar ? lpDefaultChar[0] : '?';
  if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
  int written = 0;
  for (int i = 0; i < n; ++i) {
    unsigned c = static_cast<unsigned>(lpWideCharStr[i]);
    char bytes[4];
    int length;
    if (utf8) {
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        if (dwFlags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        c = 0xFFFD;
      }
      length = EncodeUtf8(c, bytes);
    } else {
      int b = Cp1252FromCodePoint(c);
      if (b < 0) {
        b = static_cast<unsigned char>(defaultChar);
        if (lpUsedDefaultChar) *lpUsedDefaultChar = TRUE;
      }
      bytes[0] = static_cast<char>(b);
      length = 1;
    }
    if (cbMultiByte != 0) {
      if (written + length > cbMultiByte) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(lpMultiByteStr + written, bytes, static_cast<size_t>(length));
    }
    written += length;
  }
  return written;
}

namespace kernel {

std::string Utf8(LPCWSTR text) {
  std::string out;
  if (text == nullptr) return out;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return out;
  out.resize(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  out.resize(static_cast<size_t>(bytes - 1));
  return out;
}

}  // namespace kernel
