// SPDX-License-Identifier: MIT
// Opening a plug-in library and finding its entry point, in the platform's terms.
#pragma once

#include <string>

namespace vsthost {

// Null with `why` set when the file cannot be loaded as a library.
void* openLibrary(const std::string& path, std::string& why);
// Null when the library exports no such name.
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

}  // namespace vsthost
