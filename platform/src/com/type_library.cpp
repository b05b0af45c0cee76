// The type-library stand-in. A type library is read from an MSFT-format file (a .tlb, or
// a module that carries one, as a DLL carries its TYPELIB resource): the library's
// attributes, name and help string come from its header; the library answers as one with
// no members (no type infos). Registration writes the keys Windows writes:
//   HKCR\TypeLib\{LIBID}\<major>.<minor> (default: help string or name)
//     \<lcid hex>\win32|win64 (default: the path), \FLAGS, \HELPDIR.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/src/com/ref_counted.h"
#include "platform/src/com/test_failures.h"
#include "platform/src/kernel/drive_paths.h"
#include "platform/src/kernel/utf8_text.h"

namespace {

constexpr BYTE kMagic[8] = {'M', 'S', 'F', 'T', 0x02, 0x00, 0x01, 0x00};
constexpr size_t kHeaderSize = 84;       // fixed fields before the optional ones
constexpr int kSegmentCount = 15;
constexpr int kGuidSegment = 5;
constexpr int kNameSegment = 7;
constexpr int kStringSegment = 8;
constexpr DWORD kHelpStringDllPresent = 0x100;

struct LibraryInfo {
  TLIBATTR attributes;
  std::wstring name;
  std::wstring helpString;
};

INT32 ReadInt(const std::vector<BYTE> &d, size_t at) {
  INT32 v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}

std::wstring Widen(const std::string &s) {
  std::wstring out;
  for (unsigned char c : s) out += (wchar_t)c;  // names in a type library are ANSI
  return out;
}

// Parses the MSFT block that starts at `base`; false when it is not a whole one.
bool ParseLibrary(const std::vector<BYTE> &d, size_t base, LibraryInfo *info) {
  if (base + kHeaderSize > d.size()) return false;
  INT32 guidOffset = ReadInt(d, base + 8);
  // Offset 12 holds the locale the name hashes use; the library's own locale,
  // under which it registers, is the one at offset 16.
  INT32 lcid = ReadInt(d, base + 16);
  INT32 varflags = ReadInt(d, base + 20);
  INT32 version = ReadInt(d, base + 24);
  INT32 flags = ReadInt(d, base + 28);
  INT32 typeInfoCount = ReadInt(d, base + 32);
  INT32 helpString = ReadInt(d, base + 36);
  INT32 nameOffset = ReadInt(d, base + 56);
  if (typeInfoCount < 0 || typeInfoCount > 0x10000) return false;
  size_t segments = base + kHeaderSize + ((varflags & kHelpStringDllPresent) ? 4 : 0) + 4 * (size_t)typeInfoCount;
  if (segments + 16 * kSegmentCount > d.size()) return false;
  auto segmentStart = [&](int index) { return ReadInt(d, segments + 16 * index); };

  std::memset(&info->attributes, 0, sizeof(info->attributes));
  size_t guidAt = base + (size_t)segmentStart(kGuidSegment) + (size_t)guidOffset;
  if (segmentStart(kGuidSegment) < 0 || guidOffset < 0 || guidAt + sizeof(GUID) > d.size()) return false;
  std::memcpy(&info->attributes.guid, d.data() + guidAt, sizeof(GUID));
  info->attributes.lcid = (LCID)lcid;
  info->attributes.syskind = (SYSKIND)(varflags & 0xF);
  info->attributes.wMajorVerNum = (WORD)(version & 0xFFFF);
  info->attributes.wMinorVerNum = (WORD)((UINT32)version >> 16);
  info->attributes.wLibFlags = (WORD)flags;

  // A name entry: hreftype, next hash, then a length in the low byte and the characters.
  info->name.clear();
  size_t nameAt = base + (size_t)segmentStart(kNameSegment) + (size_t)nameOffset;
  if (segmentStart(kNameSegment) >= 0 && nameOffset >= 0 && nameAt + 12 <= d.size()) {
    size_t length = (size_t)(ReadInt(d, nameAt + 8) & 0xFF);
    if (nameAt + 12 + length <= d.size())
      info->name = Widen(std::string(reinterpret_cast<const char *>(d.data() + nameAt + 12), length));
  }
  // A string entry: a 16-bit length, then the characters.
  info->helpString.clear();
  size_t stringAt = base + (size_t)segmentStart(kStringSegment) + (size_t)helpString;
  if (segmentStart(kStringSegment) >= 0 && helpString >= 0 && stringAt + 2 <= d.size()) {
    size_t length = (size_t)(d[stringAt] | d[stringAt + 1] << 8);
    if (stringAt + 2 + length <= d.size())
      info->helpString = Widen(std::string(reinterpret_cast<const char *>(d.data() + stringAt + 2), length));
  }
  return true;
}

bool ReadWholeFile(const std::string &path, std::vector<BYTE> *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  BYTE chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) out->insert(out->end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

// The file of a path: as a native path when it names one, else as a Windows path.
HRESULT LoadLibraryInfo(LPCOLESTR path, LibraryInfo *info) {
  std::vector<BYTE> data;
  std::string native = kernel::Utf8(path);
  if (native.empty() || (!ReadWholeFile(native, &data) && !ReadWholeFile(kernel::NativePath(path), &data)))
    return TYPE_E_CANTLOADLIBRARY;
  for (size_t at = 0; at + sizeof(kMagic) <= data.size(); ++at) {
    if (std::memcmp(data.data() + at, kMagic, sizeof(kMagic)) == 0 && ParseLibrary(data, at, info)) return S_OK;
  }
  return TYPE_E_CANTLOADLIBRARY;
}

class TypeLibrary final : public platform_com::RefCounted<TypeLibrary, ITypeLib> {
 public:
  explicit TypeLibrary(const LibraryInfo &info) : info_(info) {}

  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ITypeLib)) {
      *ppv = static_cast<ITypeLib *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  STDMETHODIMP_(UINT) GetTypeInfoCount() override { return 0; }
  STDMETHODIMP GetTypeInfo(UINT, ITypeInfo **ppTInfo) override {
    if (ppTInfo == nullptr) return E_INVALIDARG;
    *ppTInfo = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHODIMP GetTypeInfoType(UINT, TYPEKIND *pTKind) override {
    return pTKind == nullptr ? E_INVALIDARG : TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHODIMP GetTypeInfoOfGuid(REFGUID, ITypeInfo **ppTinfo) override {
    if (ppTinfo == nullptr) return E_INVALIDARG;
    *ppTinfo = nullptr;
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHODIMP GetLibAttr(TLIBATTR **ppTLibAttr) override {
    if (ppTLibAttr == nullptr) return E_INVALIDARG;
    *ppTLibAttr = static_cast<TLIBATTR *>(CoTaskMemAlloc(sizeof(TLIBATTR)));
    if (*ppTLibAttr == nullptr) return E_OUTOFMEMORY;
    **ppTLibAttr = info_.attributes;
    return S_OK;
  }
  STDMETHODIMP GetTypeComp(ITypeComp **ppTComp) override {
    if (ppTComp != nullptr) *ppTComp = nullptr;
    return E_NOTIMPL;
  }
  // Index -1 describes the library itself; there are no members to describe.
  STDMETHODIMP GetDocumentation(INT index, BSTR *pBstrName, BSTR *pBstrDocString, DWORD *pdwHelpContext,
                                BSTR *pBstrHelpFile) override {
    if (index != -1) return TYPE_E_ELEMENTNOTFOUND;
    if (pBstrName != nullptr) *pBstrName = SysAllocString(info_.name.c_str());
    if (pBstrDocString != nullptr)
      *pBstrDocString = info_.helpString.empty() ? nullptr : SysAllocString(info_.helpString.c_str());
    if (pdwHelpContext != nullptr) *pdwHelpContext = 0;
    if (pBstrHelpFile != nullptr) *pBstrHelpFile = nullptr;
    return S_OK;
  }
  STDMETHODIMP IsName(LPOLESTR szNameBuf, ULONG, BOOL *pfName) override {
    if (szNameBuf == nullptr || pfName == nullptr) return E_INVALIDARG;
    *pfName = FALSE;
    return S_OK;
  }
  STDMETHODIMP FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo **, MEMBERID *, USHORT *pcFound) override {
    if (szNameBuf == nullptr || pcFound == nullptr) return E_INVALIDARG;
    *pcFound = 0;
    return S_OK;
  }
  STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR *pTLibAttr) override { CoTaskMemFree(pTLibAttr); }

  const LibraryInfo &Info() const { return info_; }

 private:
  LibraryInfo info_;
};

std::string GuidText(REFGUID guid) {
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return kernel::Utf8(text);
}

std::string VersionKey(REFGUID libid, WORD major, WORD minor) {
  char version[32];
  std::snprintf(version, sizeof(version), "%x.%x", major, minor);
  return "TypeLib\\" + GuidText(libid) + "\\" + version;
}

const char *SysKindName(SYSKIND kind) {
  switch (kind) {
    case SYS_WIN16: return "win16";
    case SYS_WIN64: return "win64";
    case SYS_MAC: return "mac";
    default: return "win32";
  }
}

LSTATUS SetDefault(HKEY root, const std::string &path, const std::string &text) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          (DWORD)text.size() + 1);
  RegCloseKey(key);
  return status;
}

// True when the key has neither subkeys nor values.
bool IsEmptyKey(HKEY root, const std::string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char name[256];
  DWORD chars = sizeof(name);
  bool empty = RegEnumKeyExA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
  chars = sizeof(name);
  if (empty) empty = RegEnumValueA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_NO_MORE_ITEMS;
  RegCloseKey(key);
  return empty;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib **pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  if (szFile == nullptr) return E_INVALIDARG;
  HRESULT injected = platform_com::InjectedTypeLibraryFailure();
  if (FAILED(injected)) return injected;
  LibraryInfo info;
  HRESULT hr = LoadLibraryInfo(szFile, &info);
  if (FAILED(hr)) return hr;
  auto *library = new (std::nothrow) TypeLibrary(info);
  if (library == nullptr) return E_OUTOFMEMORY;
  if (regkind == REGKIND_REGISTER) {
    std::wstring path(szFile);
    hr = RegisterTypeLib(library, &path[0], nullptr);
    if (FAILED(hr)) {
      library->Release();
      return hr;
    }
  }
  *pptlib = library;
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE LoadTypeLib(const OLECHAR *szFile, ITypeLib **pptlib) {
  return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib);
}

extern "C" HRESULT STDAPICALLTYPE RegisterTypeLib(ITypeLib *ptlib, OLECHAR *szFullPath, OLECHAR *szHelpDir) {
  if (ptlib == nullptr || szFullPath == nullptr) return E_INVALIDARG;
  HRESULT injected = platform_com::InjectedTypeLibraryFailure();
  if (FAILED(injected)) return injected;
  TLIBATTR *attributes = nullptr;
  HRESULT hr = ptlib->GetLibAttr(&attributes);
  if (FAILED(hr)) return hr;
  BSTR name = nullptr, help = nullptr;
  ptlib->GetDocumentation(-1, &name, &help, nullptr, nullptr);
  std::string title = kernel::Utf8(help != nullptr ? help : (name != nullptr ? name : L""));
  SysFreeString(name);
  SysFreeString(help);

  std::string version = VersionKey(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum);
  char lcid[16];
  std::snprintf(lcid, sizeof(lcid), "%lx", (unsigned long)attributes->lcid);
  std::string path = kernel::Utf8(szFullPath);
  std::string helpDir = szHelpDir != nullptr ? kernel::Utf8(szHelpDir) : path.substr(0, path.find_last_of("\\/") + 1);
  char flags[16];
  std::snprintf(flags, sizeof(flags), "%u", attributes->wLibFlags);
  LSTATUS status = SetDefault(HKEY_CLASSES_ROOT, version, title);
  if (status == ERROR_SUCCESS)
    status = SetDefault(HKEY_CLASSES_ROOT, version + "\\" + lcid + "\\" + SysKindName(attributes->syskind), path);
  if (status == ERROR_SUCCESS) status = SetDefault(HKEY_CLASSES_ROOT, version + "\\FLAGS", flags);
  if (status == ERROR_SUCCESS) status = SetDefault(HKEY_CLASSES_ROOT, version + "\\HELPDIR", helpDir);
  ptlib->ReleaseTLibAttr(attributes);
  return status == ERROR_SUCCESS ? S_OK : TYPE_E_REGISTRYACCESS;
}

extern "C" HRESULT STDAPICALLTYPE UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                                    SYSKIND syskind) {
  std::string version = VersionKey(libID, wVerMajor, wVerMinor);
  char lcidText[16];
  std::snprintf(lcidText, sizeof(lcidText), "%lx", (unsigned long)lcid);
  std::string lcidKey = version + "\\" + lcidText;
  if (RegDeleteTreeA(HKEY_CLASSES_ROOT, (lcidKey + "\\" + SysKindName(syskind)).c_str()) != ERROR_SUCCESS)
    return TYPE_E_REGISTRYACCESS;
  if (IsEmptyKey(HKEY_CLASSES_ROOT, lcidKey)) RegDeleteKeyA(HKEY_CLASSES_ROOT, lcidKey.c_str());
  // The version key goes once no locale is left under it (FLAGS and HELPDIR are not locales).
  HKEY key = nullptr;
  bool localesLeft = false;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, version.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char name[64];
    for (DWORD i = 0;; ++i) {
      DWORD chars = sizeof(name);
      if (RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::strcmp(name, "FLAGS") != 0 && std::strcmp(name, "HELPDIR") != 0) localesLeft = true;
    }
    RegCloseKey(key);
  }
  if (!localesLeft) RegDeleteTreeA(HKEY_CLASSES_ROOT, version.c_str());
  std::string library = "TypeLib\\" + GuidText(libID);
  if (IsEmptyKey(HKEY_CLASSES_ROOT, library)) RegDeleteKeyA(HKEY_CLASSES_ROOT, library.c_str());
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                                 ITypeLib **pptlib) {
  if (pptlib == nullptr) return E_INVALIDARG;
  *pptlib = nullptr;
  std::string version = VersionKey(rguid, wVerMajor, wVerMinor);
  // The asked locale, else the neutral one.
  for (LCID candidate : {lcid, (LCID)0}) {
    char lcidText[16];
    std::snprintf(lcidText, sizeof(lcidText), "%lx", (unsigned long)candidate);
    for (const char *kind : {"win32", "win64"}) {
      std::string keyPath = version + "\\" + lcidText + "\\" + kind;
      HKEY key = nullptr;
      if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
      char file[1024];
      DWORD size = sizeof(file) - 1;
      LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(file), &size);
      RegCloseKey(key);
      if (status != ERROR_SUCCESS) continue;
      file[size] = '\0';
      std::vector<WCHAR> wide(size + 1);
      MultiByteToWideChar(CP_UTF8, 0, file, -1, wide.data(), (int)wide.size());
      return LoadTypeLib(wide.data(), pptlib);
    }
  }
  return TYPE_E_LIBNOTREGISTERED;
}
