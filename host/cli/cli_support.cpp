#include "host/cli/cli_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace veltris_cli {

int fail(const std::string& message, int code) {
  // One line per error, whatever the message was built from.
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::cerr << "veltris: " << line << '\n';
  return code;
}

std::string defaultPluginPath() {
  // The library built with this tool comes first: an installed copy may be older.
  struct stat info {};
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string exe(self, static_cast<std::size_t>(length));
    const std::size_t slash = exe.find_last_of('/');
    const std::string beside = exe.substr(0, slash + 1) + "veltris.so";
    if (slash != std::string::npos && ::stat(beside.c_str(), &info) == 0) return beside;
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    const std::string installed = std::string(home) + "/.vst/veltris.so";
    if (::stat(installed.c_str(), &info) == 0) return installed;
  }
  return "veltris.so";
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string dbfs(float peak) {
  if (!(peak > 0.f)) return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
  return text;
}

}  // namespace veltris_cli
