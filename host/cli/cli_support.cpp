// SPDX-License-Identifier: MIT
#include "host/cli/cli_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace veltris_cli {

int fail(const std::string& message, int code) {
  // One line per error, whatever the message was built from.
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::cerr << "veltris: " << line << '\n';
  return code;
}

std::string dbfs(float peak) {
  if (!(peak > 0.f)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  return text;
}

}  // namespace veltris_cli
