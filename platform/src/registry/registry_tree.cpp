// The registry tree, its text dump and its file.
#include "platform/src/registry/registry_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform_registry {

namespace {

struct Hive {
  HKEY handle;
  const char *name;
};

const Hive kHives[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};
constexpr int kHiveCount = 4;

struct Tree {
  Key roots[kHiveCount];
  bool loaded = false;
};

Tree &TheTree() {
  static Tree tree;
  return tree;
}

const char *FileName() {
  const char *name = std::getenv("MJPEG_REGISTRY_FILE");
  return name != nullptr && name[0] != '\0' ? name : nullptr;
}

// The file: "K <hive index> <path>" opens a key; "V <type> <name hex> <data hex>" adds a
// value to it. Hex keeps any byte of a name or value intact.
void WriteHex(FILE *f, const BYTE *bytes, size_t n) {
  if (n == 0) std::fputc('-', f);
  for (size_t i = 0; i < n; ++i) std::fprintf(f, "%02x", bytes[i]);
}

bool ReadHex(const char *text, std::vector<BYTE> *out) {
  out->clear();
  if (std::strcmp(text, "-") == 0) return true;
  size_t n = std::strlen(text);
  if (n % 2 != 0) return false;
  for (size_t i = 0; i < n; i += 2) {
    unsigned byte;
    if (std::sscanf(text + i, "%2x", &byte) != 1) return false;
    out->push_back((BYTE)byte);
  }
  return true;
}

void WriteKey(FILE *f, int hive, const std::string &path, const Key &key) {
  std::fprintf(f, "K %d ", hive);
  WriteHex(f, reinterpret_cast<const BYTE *>(path.data()), path.size());
  std::fputc('\n', f);
  for (const Value &v : key.values) {
    std::fprintf(f, "V %lu ", (unsigned long)v.type);
    WriteHex(f, reinterpret_cast<const BYTE *>(v.name.data()), v.name.size());
    std::fputc(' ', f);
    WriteHex(f, v.data.data(), v.data.size());
    std::fputc('\n', f);
  }
  for (const Key &child : key.children) WriteKey(f, hive, path.empty() ? child.name : path + "\\" + child.name, child);
}

Key *CreatePath(Key *root, const std::string &path) {
  std::vector<std::string> parts;
  if (!SplitPath(path, &parts)) return root;
  Key *key = root;
  for (const std::string &part : parts) {
    Key *child = FindChild(key, part);
    if (child == nullptr) {
      key->children.push_back(Key{part, {}, {}});
      child = &key->children.back();
    }
    key = child;
  }
  return key;
}

// Splits a line of the file into its space-separated fields.
std::vector<std::string> Fields(const std::string &line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

void Load(Tree &tree) {
  tree.loaded = true;
  const char *name = FileName();
  if (name == nullptr) return;
  FILE *f = std::fopen(name, "r");
  if (f == nullptr) return;
  Key *current = nullptr;
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF || !line.empty()) {
    if (c != EOF && c != '\n') {
      line += (char)c;
      continue;
    }
    std::vector<std::string> fields = Fields(line);
    line.clear();
    std::vector<BYTE> first, second;
    if (fields.size() == 3 && fields[0] == "K" && ReadHex(fields[2].c_str(), &first)) {
      int hive = std::atoi(fields[1].c_str());
      if (hive >= 0 && hive < kHiveCount) current = CreatePath(&tree.roots[hive], std::string(first.begin(), first.end()));
    } else if (fields.size() == 4 && fields[0] == "V" && current != nullptr && ReadHex(fields[2].c_str(), &first) &&
               ReadHex(fields[3].c_str(), &second)) {
      DWORD type = (DWORD)std::strtoul(fields[1].c_str(), nullptr, 10);
      current->values.push_back(Value{std::string(first.begin(), first.end()), type, second});
    }
    if (c == EOF) break;
  }
  std::fclose(f);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

const char *TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "REG_?";
  }
}

void DumpKey(std::string *out, const std::string &path, const Key &key) {
  *out += path + "\n";
  for (const Value &v : key.values) {
    *out += "  " + (v.name.empty() ? std::string("@") : v.name) + " = " + TypeName(v.type) + " ";
    char piece[16];
    if (IsStringType(v.type)) {
      std::string text(v.data.begin(), v.data.end());
      while (!text.empty() && text.back() == '\0') text.pop_back();
      *out += "\"" + text + "\"";
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
      DWORD d;
      std::memcpy(&d, v.data.data(), 4);
      std::snprintf(piece, sizeof(piece), "0x%08lx", (unsigned long)d);
      *out += piece;
    } else {
      for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(piece, sizeof(piece), i == 0 ? "%02x" : " %02x", v.data[i]);
        *out += piece;
      }
    }
    *out += "\n";
  }
  for (const Key &child : key.children) DumpKey(out, path + "\\" + child.name, child);
}

}  // namespace

std::recursive_mutex &TreeLock() {
  static std::recursive_mutex lock;
  return lock;
}

Key *Root(HKEY predefined) {
  Tree &tree = TheTree();
  if (!tree.loaded) Load(tree);
  for (int i = 0; i < kHiveCount; ++i)
    if (kHives[i].handle == predefined) return &tree.roots[i];
  return nullptr;
}

const char *RootName(HKEY predefined) {
  for (const Hive &h : kHives)
    if (h.handle == predefined) return h.name;
  return nullptr;
}

void Persist() {
  const char *name = FileName();
  if (name == nullptr) return;
  Tree &tree = TheTree();
  std::string temporary = std::string(name) + ".tmp";
  FILE *f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return;
  for (int i = 0; i < kHiveCount; ++i) WriteKey(f, i, "", tree.roots[i]);
  bool written = std::fclose(f) == 0;
  if (written) std::rename(temporary.c_str(), name);
}

void Clear() {
  std::lock_guard<std::recursive_mutex> hold(TreeLock());
  Tree &tree = TheTree();
  tree.loaded = true;
  for (Key &root : tree.roots) {
    root.values.clear();
    root.children.clear();
  }
  Persist();
}

void Reload() {
  std::lock_guard<std::recursive_mutex> hold(TreeLock());
  Tree &tree = TheTree();
  for (Key &root : tree.roots) {
    root.values.clear();
    root.children.clear();
  }
  Load(tree);
}

std::string Dump() {
  std::lock_guard<std::recursive_mutex> hold(TreeLock());
  std::string out;
  for (const Hive &h : kHives) {
    Key *root = Root(h.handle);
    for (const Key &child : root->children) DumpKey(&out, std::string(h.name) + "\\" + child.name, child);
  }
  return out;
}

bool NamesEqual(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

Key *FindChild(Key *parent, const std::string &name) {
  for (Key &child : parent->children)
    if (NamesEqual(child.name, name)) return &child;
  return nullptr;
}

Value *FindValue(Key *key, const std::string &name) {
  for (Value &v : key->values)
    if (NamesEqual(v.name, name)) return &v;
  return nullptr;
}

bool SplitPath(const std::string &path, std::vector<std::string> *parts) {
  parts->clear();
  if (path.empty()) return true;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end == start) {
      // A trailing "\" is tolerated, as on Windows; any other empty component is not.
      if (end == path.size() && start != 0) break;
      return false;
    }
    parts->push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

}  // namespace platform_registry
