// Pieces every subcommand of the `veltris` tool shares: exit codes, the
// error that carries one, and small helpers.
#pragma once

#include <stdexcept>
#include <string>

namespace veltris_cli {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;   // the command line asks for something impossible
constexpr int kExitInput = 2;   // a file could not be read, written or used
constexpr int kExitPlugin = 3;  // the plug-in misbehaved

// Thrown by a command to end with one line on stderr and `code`.
class ToolError : public std::runtime_error {
public:
  ToolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

private:
  int code_;
};

// Prints "veltris: <message>" on stderr and returns `code`, so callers can
// `return fail(...)`.
int fail(const std::string& message, int code);

// ~/.vst/veltris.so when it exists, otherwise veltris.so next to this executable.
std::string defaultPluginPath();

// True when both names lead to one existing file (hard links and symlinks included).
bool sameFile(const std::string& a, const std::string& b);

// Peak level as text, e.g. "-12.0 dBFS" or "-inf dBFS".
std::string dbfs(float peak);

}  // namespace veltris_cli
