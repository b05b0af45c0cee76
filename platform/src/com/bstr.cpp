// BSTR: a 32-bit byte count, the characters, then a NUL, on the task allocator; the
// handle points at the first character.
#include <objbase.h>
#include <oleauto.h>

#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kPrefix = sizeof(DWORD);

BSTR AllocateWithByteLength(const OLECHAR *text, UINT characters) {
  size_t bytes = (size_t)characters * sizeof(OLECHAR);
  if (bytes > 0xFFFFFFF0u) return nullptr;  // the count must fit its 32 bits
  // Keep the prefix aligned for the wide characters that follow it.
  size_t header = sizeof(OLECHAR) > kPrefix ? sizeof(OLECHAR) : kPrefix;
  BYTE *block = static_cast<BYTE *>(CoTaskMemAlloc(header + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  DWORD count = (DWORD)bytes;
  std::memcpy(block + header - kPrefix, &count, kPrefix);
  BSTR result = reinterpret_cast<BSTR>(block + header);
  if (text != nullptr) std::memcpy(result, text, bytes);
  else std::memset(result, 0, bytes);
  result[characters] = L'\0';
  return result;
}

BYTE *BlockOf(BSTR s) {
  size_t header = sizeof(OLECHAR) > kPrefix ? sizeof(OLECHAR) : kPrefix;
  return reinterpret_cast<BYTE *>(s) - header;
}

}  // namespace

extern "C" BSTR STDAPICALLTYPE SysAllocString(const OLECHAR *psz) {
  if (psz == nullptr) return nullptr;
  return AllocateWithByteLength(psz, (UINT)std::wcslen(psz));
}

extern "C" BSTR STDAPICALLTYPE SysAllocStringLen(const OLECHAR *strIn, UINT ui) {
  return AllocateWithByteLength(strIn, ui);
}

extern "C" void STDAPICALLTYPE SysFreeString(BSTR bstrString) {
  if (bstrString != nullptr) CoTaskMemFree(BlockOf(bstrString));
}

extern "C" UINT STDAPICALLTYPE SysStringByteLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  DWORD count;
  std::memcpy(&count, reinterpret_cast<BYTE *>(bstr) - kPrefix, kPrefix);
  return count;
}

extern "C" UINT STDAPICALLTYPE SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }
