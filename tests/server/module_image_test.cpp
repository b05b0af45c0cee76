// The module as built: exactly the four exports of an in-process server and
// the type library that registration reads from it.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/ids.h"
#include "tests/server/loaded_module.h"

#ifdef _WIN32
#include <winnt.h>
#else
#include <elf.h>

#include <fstream>
#include <iterator>
#endif

namespace {

#ifdef _WIN32
// The names in the export directory of the loaded image.
std::vector<std::string> ExportedNames(HMODULE module) {
  const BYTE *base = reinterpret_cast<const BYTE *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (directory.VirtualAddress == 0) return names;
  const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + directory.VirtualAddress);
  const auto *nameOffsets = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    names.push_back(reinterpret_cast<const char *>(base + nameOffsets[i]));
  // Every exported function has a name: no exports by ordinal alone.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
  return names;
}
#else
// The defined, visible symbols of the shared object's dynamic symbol table.
std::vector<std::string> ExportedNames(HMODULE) {
  std::ifstream file(ModulePath(), std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  const char *data = image.data();
  const auto *header = reinterpret_cast<const Elf64_Ehdr *>(data);
  const auto *sections = reinterpret_cast<const Elf64_Shdr *>(data + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNSYM) continue;
    const auto *symbols = reinterpret_cast<const Elf64_Sym *>(data + sections[i].sh_offset);
    const char *strings = data + sections[sections[i].sh_link].sh_offset;
    size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
    for (size_t s = 1; s < count; ++s) {
      const Elf64_Sym &symbol = symbols[s];
      int binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
      if (ELF64_ST_VISIBILITY(symbol.st_other) != STV_DEFAULT) continue;
      names.push_back(strings + symbol.st_name);
    }
  }
  return names;
}
#endif

TEST(ModuleImageTest, ExportsExactlyTheFourEntryPoints) {
  LoadedModule server;
  ASSERT_NO_FATAL_FAILURE(server.Load());
  std::vector<std::string> names = ExportedNames(server.Module);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                             "DllUnregisterServer"};
  EXPECT_EQ(names, expected);
  // DllMain is the loader's entry point, not an export.
  EXPECT_EQ(GetProcAddress(server.Module, "DllMain"), nullptr);
}

TEST(ModuleImageTest, KnowsItsOwnFile) {
  LoadedModule server;
  ASSERT_NO_FATAL_FAILURE(server.Load());
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(server.Module, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
  // The full path ends in the file the host loaded.
  std::string loaded = ModulePath();
  std::string name = loaded.substr(loaded.find_last_of("/\\") + 1);
  std::string full(path, length);
  ASSERT_GT(full.size(), name.size());
  EXPECT_EQ(full.substr(full.size() - name.size()), name);
  EXPECT_EQ(GetModuleHandleA(full.c_str()), server.Module);
  // A path cut by a short buffer answers the buffer's size (whether the
  // last character or a NUL fills its end differs among Windows versions).
  char cut[8];
  EXPECT_EQ(GetModuleFileNameA(server.Module, cut, sizeof cut), static_cast<DWORD>(sizeof cut));
  EXPECT_EQ(std::string(cut, sizeof cut - 1), full.substr(0, sizeof cut - 1));
}

TEST(ModuleImageTest, CarriesItsTypeLibrary) {
  LoadedModule server;
  ASSERT_NO_FATAL_FAILURE(server.Load());
#ifdef _WIN32
  HRSRC resource = FindResourceA(server.Module, MAKEINTRESOURCEA(1), "TYPELIB");
  ASSERT_NE(resource, nullptr);
  HGLOBAL loaded = LoadResource(server.Module, resource);
  ASSERT_NE(loaded, nullptr);
  ASSERT_GE(SizeofResource(server.Module, resource), 4u);
  EXPECT_EQ(std::string(static_cast<const char *>(LockResource(loaded)), 4), "MSFT");
#endif
  // LoadTypeLib on the module's own path finds it, as registration does.
  char ansiPath[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(server.Module, ansiPath, MAX_PATH), 0u);
  WCHAR path[MAX_PATH];
  ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, path, MAX_PATH), 0);
  ITypeLib *library = nullptr;
  ASSERT_EQ(LoadTypeLib(path, &library), S_OK);
  TLIBATTR *attributes = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_TMFEncMJPEGLib));
  EXPECT_EQ(attributes->wMajorVerNum, 1);
  EXPECT_EQ(attributes->wMinorVerNum, 0);
  library->ReleaseTLibAttr(attributes);
  library->Release();
}

}  // namespace
