// Transform registration in the registry, laid out as Media Foundation keeps it:
//   HKLM\SOFTWARE\Classes\MediaFoundation\Transforms\<clsid>: default value the name,
//     "InputTypes"/"OutputTypes" REG_BINARY arrays of MFT_REGISTER_TYPE_INFO, "MFTFlags"
//     REG_DWORD, "Attributes" REG_BINARY (the attribute items, serialised);
//   ...\Transforms\Categories\<category>\<clsid>: an empty key per category membership.
// GUIDs are written lower-case without braces.
#include <windows.h>
#include <mfapi.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const char kTransformsKey[] = "SOFTWARE\\Classes\\MediaFoundation\\Transforms";
const char kCategoriesKey[] = "SOFTWARE\\Classes\\MediaFoundation\\Transforms\\Categories";

std::string GuidKeyName(REFGUID guid) {
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  std::string out;
  for (int i = 1; i < 37; ++i) {
    char c = (char)text[i];
    out += (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
  }
  return out;
}

bool ParseGuidKeyName(const std::string &name, GUID *guid) {
  if (name.size() != 36) return false;
  OLECHAR text[39];
  text[0] = L'{';
  for (int i = 0; i < 36; ++i) text[1 + i] = (OLECHAR)(unsigned char)name[i];
  text[37] = L'}';
  text[38] = L'\0';
  return SUCCEEDED(CLSIDFromString(text, guid));
}

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

void Append(std::vector<BYTE> *out, const void *data, size_t size) {
  const BYTE *bytes = static_cast<const BYTE *>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Items as {key, type, payload}: numbers in place, strings (UTF-8) and blobs with a 32-bit
// length first. Interface items have no stored form.
HRESULT SerialiseAttributes(IMFAttributes *attributes, std::vector<BYTE> *out) {
  UINT32 count = 0;
  HRESULT hr = attributes->GetCount(&count);
  for (UINT32 i = 0; SUCCEEDED(hr) && i < count; ++i) {
    GUID key;
    PROPVARIANT value;
    PropVariantInit(&value);
    hr = attributes->GetItemByIndex(i, &key, &value);
    if (FAILED(hr)) break;
    UINT32 type = value.vt;
    Append(out, &key, sizeof(key));
    Append(out, &type, sizeof(type));
    switch (value.vt) {
      case VT_UI4: Append(out, &value.ulVal, 4); break;
      case VT_UI8: Append(out, &value.uhVal.QuadPart, 8); break;
      case VT_R8: Append(out, &value.dblVal, 8); break;
      case VT_CLSID: Append(out, value.puuid, sizeof(GUID)); break;
      case VT_LPWSTR: {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, nullptr, 0, nullptr, nullptr);
        std::string text((size_t)(bytes > 0 ? bytes : 1), '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, &text[0], bytes, nullptr, nullptr);
        UINT32 size = (UINT32)text.size();
        Append(out, &size, 4);
        Append(out, text.data(), size);
        break;
      }
      case VT_VECTOR | VT_UI1: {
        UINT32 size = value.caub.cElems;
        Append(out, &size, 4);
        Append(out, value.caub.pElems, size);
        break;
      }
      default: hr = MF_E_INVALIDTYPE; break;
    }
    PropVariantClear(&value);
  }
  return hr;
}

HRESULT DeserialiseAttributes(const std::vector<BYTE> &data, IMFAttributes *attributes) {
  size_t at = 0;
  auto take = [&](void *dst, size_t n) {
    if (at + n > data.size()) return false;
    std::memcpy(dst, data.data() + at, n);
    at += n;
    return true;
  };
  HRESULT hr = S_OK;
  while (SUCCEEDED(hr) && at < data.size()) {
    GUID key;
    UINT32 type, u32, size;
    UINT64 u64;
    double d;
    GUID g;
    if (!take(&key, sizeof(key)) || !take(&type, 4)) return E_FAIL;
    switch (type) {
      case VT_UI4: if (!take(&u32, 4)) return E_FAIL; hr = attributes->SetUINT32(key, u32); break;
      case VT_UI8: if (!take(&u64, 8)) return E_FAIL; hr = attributes->SetUINT64(key, u64); break;
      case VT_R8: if (!take(&d, 8)) return E_FAIL; hr = attributes->SetDouble(key, d); break;
      case VT_CLSID: if (!take(&g, sizeof(g))) return E_FAIL; hr = attributes->SetGUID(key, g); break;
      case VT_LPWSTR: {
        if (!take(&size, 4) || at + size > data.size() || size == 0) return E_FAIL;
        std::string text(reinterpret_cast<const char *>(data.data() + at), size);
        at += size;
        std::vector<WCHAR> wide(size + 1, L'\0');
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), (int)wide.size());
        hr = attributes->SetString(key, wide.data());
        break;
      }
      case VT_VECTOR | VT_UI1:
        if (!take(&size, 4) || at + size > data.size()) return E_FAIL;
        hr = attributes->SetBlob(key, data.data() + at, size);
        at += size;
        break;
      default: return E_FAIL;
    }
  }
  return hr;
}

HRESULT ReadBinary(HKEY key, const char *name, std::vector<BYTE> *out) {
  DWORD size = 0, type = 0;
  LSTATUS status = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  out->resize(size);
  status = RegQueryValueExA(key, name, nullptr, &type, out->data(), &size);
  return FromStatus(status);
}

std::vector<MFT_REGISTER_TYPE_INFO> TypesOf(const std::vector<BYTE> &bytes) {
  std::vector<MFT_REGISTER_TYPE_INFO> types(bytes.size() / sizeof(MFT_REGISTER_TYPE_INFO));
  if (!types.empty()) std::memcpy(types.data(), bytes.data(), types.size() * sizeof(MFT_REGISTER_TYPE_INFO));
  return types;
}

// GUID_NULL in a query field matches any value there.
bool Matches(const MFT_REGISTER_TYPE_INFO &have, const MFT_REGISTER_TYPE_INFO &want) {
  return (IsEqualGUID(want.guidMajorType, GUID_NULL) || IsEqualGUID(want.guidMajorType, have.guidMajorType)) &&
         (IsEqualGUID(want.guidSubtype, GUID_NULL) || IsEqualGUID(want.guidSubtype, have.guidSubtype));
}

bool AnyMatches(const std::vector<MFT_REGISTER_TYPE_INFO> &types, const MFT_REGISTER_TYPE_INFO *want) {
  if (want == nullptr) return true;
  for (const MFT_REGISTER_TYPE_INFO &t : types)
    if (Matches(t, *want)) return true;
  return false;
}

HRESULT CopyTypesOut(const std::vector<MFT_REGISTER_TYPE_INFO> &types, MFT_REGISTER_TYPE_INFO **out, UINT32 *count) {
  if (out == nullptr || count == nullptr) return S_OK;
  *out = nullptr;
  *count = 0;
  if (types.empty()) return S_OK;
  *out = static_cast<MFT_REGISTER_TYPE_INFO *>(CoTaskMemAlloc(types.size() * sizeof(MFT_REGISTER_TYPE_INFO)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, types.data(), types.size() * sizeof(MFT_REGISTER_TYPE_INFO));
  *count = (UINT32)types.size();
  return S_OK;
}

}  // namespace

extern "C" HRESULT STDAPICALLTYPE MFTRegister(CLSID clsidMFT, GUID guidCategory, LPWSTR pszName, UINT32 Flags,
                                              UINT32 cInputTypes, MFT_REGISTER_TYPE_INFO *pInputTypes,
                                              UINT32 cOutputTypes, MFT_REGISTER_TYPE_INFO *pOutputTypes,
                                              IMFAttributes *pAttributes) {
  if ((cInputTypes != 0 && pInputTypes == nullptr) || (cOutputTypes != 0 && pOutputTypes == nullptr))
    return E_INVALIDARG;
  if (cInputTypes > 0x100000 || cOutputTypes > 0x100000) return E_INVALIDARG;
  std::vector<BYTE> attributes;
  if (pAttributes != nullptr) {
    HRESULT hr = SerialiseAttributes(pAttributes, &attributes);
    if (FAILED(hr)) return hr;
  }
  std::string path = std::string(kTransformsKey) + "\\" + GuidKeyName(clsidMFT);
  HKEY key = nullptr;
  LSTATUS status =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  if (pszName != nullptr)
    status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(pszName),
                            (DWORD)((std::wcslen(pszName) + 1) * sizeof(WCHAR)));
  if (status == ERROR_SUCCESS)
    status = RegSetValueExA(key, "InputTypes", 0, REG_BINARY, reinterpret_cast<const BYTE *>(pInputTypes),
                            cInputTypes * (DWORD)sizeof(MFT_REGISTER_TYPE_INFO));
  if (status == ERROR_SUCCESS)
    status = RegSetValueExA(key, "OutputTypes", 0, REG_BINARY, reinterpret_cast<const BYTE *>(pOutputTypes),
                            cOutputTypes * (DWORD)sizeof(MFT_REGISTER_TYPE_INFO));
  if (status == ERROR_SUCCESS)
    status = RegSetValueExA(key, "MFTFlags", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&Flags), sizeof(Flags));
  if (status == ERROR_SUCCESS && pAttributes != nullptr)
    status = RegSetValueExA(key, "Attributes", 0, REG_BINARY, attributes.data(), (DWORD)attributes.size());
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  path = std::string(kCategoriesKey) + "\\" + GuidKeyName(guidCategory) + "\\" + GuidKeyName(clsidMFT);
  status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) RegCloseKey(key);
  return FromStatus(status);
}

extern "C" HRESULT STDAPICALLTYPE MFTUnregister(CLSID clsidMFT) {
  std::string name = GuidKeyName(clsidMFT);
  HKEY transforms = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTransformsKey, 0, KEY_ALL_ACCESS, &transforms);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  status = RegDeleteTreeA(transforms, name.c_str());
  RegCloseKey(transforms);
  // Drop the CLSID from every category that lists it.
  HKEY categories = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCategoriesKey, 0, KEY_ALL_ACCESS, &categories) == ERROR_SUCCESS) {
    char category[64];
    for (DWORD i = 0;; ++i) {
      DWORD chars = sizeof(category);
      if (RegEnumKeyExA(categories, i, category, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      std::string entry = std::string(category) + "\\" + name;
      if (RegDeleteKeyA(categories, entry.c_str()) == ERROR_SUCCESS && status != ERROR_SUCCESS) status = ERROR_SUCCESS;
    }
    RegCloseKey(categories);
  }
  return FromStatus(status);
}

extern "C" HRESULT STDAPICALLTYPE MFTEnum(GUID guidCategory, UINT32, MFT_REGISTER_TYPE_INFO *pInputType,
                                          MFT_REGISTER_TYPE_INFO *pOutputType, IMFAttributes *, CLSID **ppclsidMFT,
                                          UINT32 *pcMFTs) {
  if (ppclsidMFT == nullptr || pcMFTs == nullptr) return E_POINTER;
  *ppclsidMFT = nullptr;
  *pcMFTs = 0;
  std::vector<CLSID> found;
  std::string path = std::string(kCategoriesKey) + "\\" + GuidKeyName(guidCategory);
  HKEY category = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &category) != ERROR_SUCCESS) return S_OK;
  char name[64];
  for (DWORD i = 0;; ++i) {
    DWORD chars = sizeof(name);
    if (RegEnumKeyExA(category, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    CLSID clsid;
    if (!ParseGuidKeyName(name, &clsid)) continue;
    std::string transformPath = std::string(kTransformsKey) + "\\" + name;
    HKEY transform = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, transformPath.c_str(), 0, KEY_READ, &transform) != ERROR_SUCCESS) continue;
    std::vector<BYTE> inputs, outputs;
    ReadBinary(transform, "InputTypes", &inputs);
    ReadBinary(transform, "OutputTypes", &outputs);
    RegCloseKey(transform);
    if (AnyMatches(TypesOf(inputs), pInputType) && AnyMatches(TypesOf(outputs), pOutputType)) found.push_back(clsid);
  }
  RegCloseKey(category);
  if (found.empty()) return S_OK;
  *ppclsidMFT = static_cast<CLSID *>(CoTaskMemAlloc(found.size() * sizeof(CLSID)));
  if (*ppclsidMFT == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*ppclsidMFT, found.data(), found.size() * sizeof(CLSID));
  *pcMFTs = (UINT32)found.size();
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE MFTGetInfo(CLSID clsidMFT, LPWSTR *pszName, MFT_REGISTER_TYPE_INFO **ppInputTypes,
                                             UINT32 *pcInputTypes, MFT_REGISTER_TYPE_INFO **ppOutputTypes,
                                             UINT32 *pcOutputTypes, IMFAttributes **ppAttributes) {
  if (pszName != nullptr) *pszName = nullptr;
  if (ppAttributes != nullptr) *ppAttributes = nullptr;
  CopyTypesOut({}, ppInputTypes, pcInputTypes);
  CopyTypesOut({}, ppOutputTypes, pcOutputTypes);
  std::string path = std::string(kTransformsKey) + "\\" + GuidKeyName(clsidMFT);
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  HRESULT hr = S_OK;
  if (pszName != nullptr) {
    DWORD size = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      *pszName = static_cast<LPWSTR>(CoTaskMemAlloc(size + sizeof(WCHAR)));
      if (*pszName == nullptr) hr = E_OUTOFMEMORY;
      else if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(*pszName), &size) == 0)
        (*pszName)[size / sizeof(WCHAR)] = L'\0';
    }
  }
  std::vector<BYTE> bytes;
  if (SUCCEEDED(hr) && SUCCEEDED(ReadBinary(key, "InputTypes", &bytes)))
    hr = CopyTypesOut(TypesOf(bytes), ppInputTypes, pcInputTypes);
  bytes.clear();
  if (SUCCEEDED(hr) && SUCCEEDED(ReadBinary(key, "OutputTypes", &bytes)))
    hr = CopyTypesOut(TypesOf(bytes), ppOutputTypes, pcOutputTypes);
  if (SUCCEEDED(hr) && ppAttributes != nullptr && SUCCEEDED(ReadBinary(key, "Attributes", &bytes))) {
    hr = MFCreateAttributes(ppAttributes, 0);
    if (SUCCEEDED(hr)) hr = DeserialiseAttributes(bytes, *ppAttributes);
  }
  RegCloseKey(key);
  return hr;
}
