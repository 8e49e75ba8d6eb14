// SPDX-License-Identifier: MIT
// What a plug-in library exports for others to bind to, read from the file
// itself so that nothing of it runs, and the entry points its format calls
// for: ELF (elf_exports.cpp) on Linux, PE (pe_exports.cpp) on Windows.
#pragma once

#include <string>
#include <vector>

namespace validate {

struct LibraryExports {
  std::string format;                    // "ELF", "PE32" or "PE32+"
  std::vector<std::string> names;        // every exported name
  std::vector<std::string> entryPoints;  // exactly these, and nothing else, are expected
};

bool readLibraryExports(const std::string& path, LibraryExports& exports, std::string& error);

}  // namespace validate
