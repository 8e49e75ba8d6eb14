// SPDX-License-Identifier: MIT
// What checks of the DLL under wine print: a line per check, and a count of failures.
#pragma once

#include <cstdio>
#include <string>

namespace wine_checks {

inline int& failures() {
  static int count = 0;
  return count;
}

inline void check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures();
}

}  // namespace wine_checks
