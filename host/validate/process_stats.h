// SPDX-License-Identifier: MIT
// What the validator asks the system about its own process: what a plug-in
// may leak across its lifetime (threads, the system's own objects, memory),
// the libraries it pulled in, and the few other things that differ between
// Linux (process_stats.cpp) and Windows (process_stats_win.cpp).
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace validate {

struct Holdings {
  int threads = 0;
  // Counts of the kinds objectKinds() names, in its order.
  std::vector<int> objects;
};
Holdings holdingsNow();
// Linux: sockets, an X connection is one each. Windows: GDI and USER objects.
const std::vector<std::string>& objectKinds();

std::size_t residentBytes();
// The C heap's bytes in use: unlike resident memory it shows a leak of
// pages that were never touched.
std::size_t heapInUseBytes();

// Paths of the shared libraries loaded in this process right now.
std::set<std::string> loadedLibraries();
// Keeps every library loaded since `before` mapped for good, except
// `plugin`: what a host's own toolkit does for the libraries a plug-in's
// editor shares with it. Returns how many were held.
int holdLibrariesSince(const std::set<std::string>& before, const std::string& plugin);

// The path of `name` in the folder this program runs from.
std::string besideThisProgram(const std::string& name);
void setEnvironment(const char* name, const std::string& value);

// Keeps the calling thread on the CPU it runs on; false where it cannot.
bool pinToThisCpu();

// A function of the preloaded allocation probe, or null without one.
void* probeFunction(const char* name);
// Why probeFunction finds nothing, for the tests it leaves out.
const char* probeMissingReason();

}  // namespace validate
