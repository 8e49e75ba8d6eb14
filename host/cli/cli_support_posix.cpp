// The tool's helpers that ask the system: where the plug-in is, and whether
// two paths name one file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/cli/cli_support.h"

namespace veltris_cli {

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

}  // namespace veltris_cli
