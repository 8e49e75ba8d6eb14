// SPDX-License-Identifier: MIT
// The dynamic symbols a shared library defines for others to bind to, read
// from the file itself so that nothing of it runs.
#pragma once

#include <string>
#include <vector>

namespace validate {

bool definedDynamicSymbols(const std::string& path, std::vector<std::string>& names, std::string& error);

}  // namespace validate
