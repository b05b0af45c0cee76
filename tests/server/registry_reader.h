// Reading the registry back in tests: values and subkeys of one key.
#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct RegistryValue {
  DWORD Type = REG_NONE;
  std::string Data;  // the bytes as stored, terminating NUL included
  bool operator==(const RegistryValue &other) const { return Type == other.Type && Data == other.Data; }
};

// A REG_SZ value as the registry stores it: the text and its NUL.
inline RegistryValue StringValue(const std::string &text) { return {REG_SZ, text + std::string(1, '\0')}; }

inline bool KeyExists(HKEY root, const char *path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Every value of root\path by name ("" for the default value).
inline std::map<std::string, RegistryValue> ReadValues(HKEY root, const char *path) {
  std::map<std::string, RegistryValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    DWORD type = 0;
    BYTE data[1024];
    DWORD dataLength = sizeof data;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
    values[std::string(name, nameLength)] = {type, std::string(reinterpret_cast<char *>(data), dataLength)};
  }
  RegCloseKey(key);
  return values;
}

inline std::vector<std::string> ReadSubkeys(HKEY root, const char *path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, nameLength);
  }
  RegCloseKey(key);
  return names;
}
