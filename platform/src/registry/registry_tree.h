// The process-wide registry of the layer: a tree of keys under the four root hives, each
// key holding typed values; names compare without regard to ASCII case. One lock guards
// the tree. When MJPEG_REGISTRY_FILE names a file, the tree is loaded from it on first use
// and written back after every change.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform_registry {

struct Value {
  std::string name;  // "" is the default value
  DWORD type;
  std::vector<BYTE> data;  // string types as UTF-8 with their NUL
};

struct Key {
  std::string name;
  std::vector<Value> values;
  std::vector<Key> children;
};

// The lock and the tree; Persist writes the file (when one is named) and must be called,
// with the lock held, after every change.
std::recursive_mutex &TreeLock();
Key *Root(HKEY predefined);  // null for a handle that is not a root hive
const char *RootName(HKEY predefined);
void Persist();
// Empties every hive (the file, when named, too).
void Clear();
// Forgets the tree and loads it again from the file.
void Reload();
// Every key and value as text, one line each, in tree order.
std::string Dump();

bool NamesEqual(const std::string &a, const std::string &b);
Key *FindChild(Key *parent, const std::string &name);
Value *FindValue(Key *key, const std::string &name);
// The path's components ("a\b\c"), or false for an empty component or a leading "\".
bool SplitPath(const std::string &path, std::vector<std::string> *parts);

}  // namespace platform_registry
