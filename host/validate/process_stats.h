// What a process holds that a plug-in may leak across its lifetime: threads,
// sockets (its X connections among them) and resident memory.
#pragma once

#include <cstddef>

namespace validate {

int threadCount();
// Open sockets of this process; an X connection is one each.
int socketCount();
std::size_t residentBytes();

}  // namespace validate

#include <set>
#include <string>

namespace validate {

// Paths of the shared objects loaded in this process right now.
std::set<std::string> loadedLibraries();
// Keeps every library loaded since `before` mapped for good, except
// `plugin`: what a host's own toolkit does for the libraries a plug-in's
// editor shares with it. Returns how many were held.
int holdLibrariesSince(const std::set<std::string>& before, const std::string& plugin);

}  // namespace validate
