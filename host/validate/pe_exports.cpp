// SPDX-License-Identifier: MIT
// The export table of a Windows DLL, read from the file as the loader would
// map it. A 32-bit host looks for `main`, the name the first VST hosts used;
// a 64-bit host looks for VSTPluginMain first, and older ones for main.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/validate/library_exports.h"

namespace validate {
namespace {

class Image {
 public:
  explicit Image(const std::string& bytes) : bytes_(bytes) {}

  template <typename T>
  bool at(std::size_t offset, T& value) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return false;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return true;
  }
  // The file offset of a relative virtual address, through the section that holds it.
  bool offsetOf(std::uint32_t rva, std::size_t& offset) const {
    for (std::uint16_t i = 0; i < sections_; ++i) {
      const std::size_t header = sectionTable_ + i * std::size_t{40};
      std::uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
      if (!at(header + 8, virtualSize) || !at(header + 12, virtualAddress) || !at(header + 16, rawSize) ||
          !at(header + 20, rawPointer))
        return false;
      const std::uint32_t span = virtualSize > rawSize ? virtualSize : rawSize;
      if (rva >= virtualAddress && rva - virtualAddress < span) {
        offset = std::size_t{rawPointer} + (rva - virtualAddress);
        return offset < bytes_.size();
      }
    }
    return false;
  }
  std::string stringAt(std::size_t offset) const {
    if (offset >= bytes_.size()) return "";
    return std::string(bytes_.c_str() + offset, strnlen(bytes_.c_str() + offset, bytes_.size() - offset));
  }
  void setSections(std::size_t table, std::uint16_t count) {
    sectionTable_ = table;
    sections_ = count;
  }

 private:
  const std::string& bytes_;
  std::size_t sectionTable_ = 0;
  std::uint16_t sections_ = 0;
};

}  // namespace

bool readLibraryExports(const std::string& path, LibraryExports& exports, std::string& error) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    error = "cannot read " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  Image image(bytes);
  std::uint16_t dosMagic = 0;
  std::uint32_t peOffset = 0, peMagic = 0;
  if (!image.at(0, dosMagic) || dosMagic != 0x5a4d || !image.at(0x3c, peOffset) || !image.at(peOffset, peMagic) ||
      peMagic != 0x00004550) {
    error = path + " is not a PE file";
    return false;
  }
  const std::size_t coff = std::size_t{peOffset} + 4;
  std::uint16_t sections = 0, optionalSize = 0, optionalMagic = 0;
  if (!image.at(coff + 2, sections) || !image.at(coff + 16, optionalSize) || !image.at(coff + 20, optionalMagic)) {
    error = path + " has a truncated PE header";
    return false;
  }
  const std::size_t optional = coff + 20;
  image.setSections(optional + optionalSize, sections);
  std::size_t directories = 0;
  if (optionalMagic == 0x10b) {
    exports.format = "PE32";
    exports.entryPoints = {"main"};
    directories = optional + 96;
  } else if (optionalMagic == 0x20b) {
    exports.format = "PE32+";
    exports.entryPoints = {"VSTPluginMain", "main"};
    directories = optional + 112;
  } else {
    error = path + " has an unknown optional header";
    return false;
  }
  std::uint32_t directoryCount = 0, exportRva = 0;
  if (!image.at(directories - 4, directoryCount) || directoryCount == 0 || !image.at(directories, exportRva) ||
      exportRva == 0) {
    return true;  // no export table: nothing exported
  }
  std::size_t table = 0;
  std::uint32_t functions = 0, namesCount = 0, namesRva = 0;
  if (!image.offsetOf(exportRva, table) || !image.at(table + 20, functions) || !image.at(table + 24, namesCount) ||
      !image.at(table + 32, namesRva)) {
    error = "the export table of " + path + " lies outside the file";
    return false;
  }
  std::size_t names = 0;
  if (namesCount > 0 && !image.offsetOf(namesRva, names)) {
    error = "the export names of " + path + " lie outside the file";
    return false;
  }
  for (std::uint32_t i = 0; i < namesCount; ++i) {
    std::uint32_t nameRva = 0;
    std::size_t name = 0;
    if (!image.at(names + i * std::size_t{4}, nameRva) || !image.offsetOf(nameRva, name)) break;
    exports.names.push_back(image.stringAt(name));
  }
  // Functions exported by number alone are exports all the same.
  for (std::uint32_t i = namesCount; i < functions; ++i) exports.names.push_back("#" + std::to_string(i));
  return true;
}

}  // namespace validate
