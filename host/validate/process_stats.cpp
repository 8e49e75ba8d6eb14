// SPDX-License-Identifier: MIT
#include "host/validate/process_stats.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <malloc.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace validate {
namespace {

template <typename Visit>
int countEntries(const char* directory, Visit&& visit) {
  DIR* dir = ::opendir(directory);
  if (!dir) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (visit(entry->d_name)) ++count;
  }
  ::closedir(dir);
  return count;
}

int threadCount() {
  return countEntries("/proc/self/task", [](const char*) { return true; });
}

int socketCount() {
  return countEntries("/proc/self/fd", [](const char* name) {
    const std::string link = std::string("/proc/self/fd/") + name;
    char target[64] = {};
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 && std::strncmp(target, "socket:", 7) == 0;
  });
}

}  // namespace

Holdings holdingsNow() { return {threadCount(), {socketCount()}}; }

const std::vector<std::string>& objectKinds() {
  static const std::vector<std::string> kinds = {"sockets"};
  return kinds;
}

std::size_t residentBytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return 0;
  unsigned long size = 0, resident = 0;
  const int read = std::fscanf(file, "%lu %lu", &size, &resident);
  std::fclose(file);
  if (read != 2) return 0;
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t heapInUseBytes() { return mallinfo2().uordblks; }

std::set<std::string> loadedLibraries() {
  std::set<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name && info->dlpi_name[0] == '/') {
          static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        }
        return 0;
      },
      &paths);
  return paths;
}

int holdLibrariesSince(const std::set<std::string>& before, const std::string& plugin) {
  char resolved[PATH_MAX];
  const std::string pluginPath = ::realpath(plugin.c_str(), resolved) ? resolved : plugin;
  int held = 0;
  for (const std::string& path : loadedLibraries()) {
    if (before.count(path) != 0) continue;
    const std::string real = ::realpath(path.c_str(), resolved) ? resolved : path;
    if (real == pluginPath) continue;
    // The extra reference is never dropped, by design.
    if (::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ++held;
  }
  return held;
}

std::string besideThisProgram(const std::string& name) {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  std::string path(self, static_cast<std::size_t>(n));
  path.erase(path.rfind('/') + 1);
  return path + name;
}

void setEnvironment(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

// A thread that moves between processors starts blocks with cold caches at
// random moments, which would be the scheduler's figure, not the plug-in's.
bool pinToThisCpu() {
  const int cpu = ::sched_getcpu();
  if (cpu < 0) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return ::sched_setaffinity(0, sizeof one, &one) == 0;
}

void* probeFunction(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

const char* probeMissingReason() { return "the allocation probe (veltris_rt_probe.so) was not found beside the tool"; }

}  // namespace validate
