// SPDX-License-Identifier: MIT
#include <dlfcn.h>

#include "host/lib/library_loader.h"

namespace vsthost {

void* openLibrary(const std::string& path, std::string& why) {
  // Without a slash dlopen searches the library path instead of opening the
  // file that was just checked.
  const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* library = dlopen(openPath.c_str(), RTLD_LOCAL | RTLD_NOW);
  if (!library) {
    const char* reason = dlerror();
    why = reason ? reason : "unknown dlopen error";
  }
  return library;
}

void* librarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

}  // namespace vsthost
