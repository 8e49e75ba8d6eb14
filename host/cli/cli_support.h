// Pieces every subcommand of the `veltris` tool shares.
#pragma once

#include <string>

namespace veltris_cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints "veltris: <message>" on stderr and returns `code`, so callers can
// `return fail(...)`.
int fail(const std::string& message, int code = kExitFailure);

// ~/.vst/veltris.so when it exists, otherwise veltris.so next to this executable.
std::string defaultPluginPath();

// True when both names lead to one existing file (hard links and symlinks included).
bool sameFile(const std::string& a, const std::string& b);

// Peak level as text, e.g. "-12.0 dBFS" or "-inf dBFS".
std::string dbfs(float peak);

}  // namespace veltris_cli
