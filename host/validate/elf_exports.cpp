// SPDX-License-Identifier: MIT
#include "host/validate/elf_exports.h"
#include "host/validate/library_exports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace validate {
namespace {

template <typename T>
bool readAt(const std::string& file, std::size_t offset, T& value) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

}  // namespace

bool definedDynamicSymbols(const std::string& path, std::vector<std::string>& names, std::string& error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    error = "cannot read " + path;
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  Elf64_Ehdr header{};
  if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64) {
    error = path + " is not a 64-bit ELF file";
    return false;
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section{};
    if (!readAt(file, header.e_shoff + i * std::size_t{header.e_shentsize}, section)) break;
    if (section.sh_type != SHT_DYNSYM || section.sh_entsize == 0) continue;
    Elf64_Shdr strings{};
    if (!readAt(file, header.e_shoff + section.sh_link * std::size_t{header.e_shentsize}, strings)) {
      error = "the dynamic symbol table of " + path + " has no string table";
      return false;
    }
    const std::size_t count = section.sh_size / section.sh_entsize;
    for (std::size_t s = 1; s < count; ++s) {
      Elf64_Sym symbol{};
      if (!readAt(file, section.sh_offset + s * section.sh_entsize, symbol)) break;
      const unsigned binding = ELF64_ST_BIND(symbol.st_info);
      const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE) ||
          visibility == STV_HIDDEN || visibility == STV_INTERNAL) {
        continue;
      }
      const std::size_t at = strings.sh_offset + symbol.st_name;
      if (at >= file.size()) continue;
      names.emplace_back(file.c_str() + at, strnlen(file.c_str() + at, file.size() - at));
    }
    return true;
  }
  error = path + " has no dynamic symbol table";
  return false;
}

}  // namespace validate

namespace validate {

// Hosts on Linux look for VSTPluginMain, older ones for main.
bool readLibraryExports(const std::string& path, LibraryExports& exports, std::string& error) {
  exports.format = "ELF";
  exports.entryPoints = {"VSTPluginMain", "main"};
  return definedDynamicSymbols(path, exports.names, error);
}

}  // namespace validate
