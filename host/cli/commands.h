// The subcommands of the `veltris` tool. Each returns the process exit code
// and has already reported any failure on stderr.
#pragma once

#include <string>
#include <vector>

namespace veltris_cli {

struct InspectOptions {
  std::string plugin;  // empty: the default location
};

struct RenderOptions {
  std::string input;
  std::string output;
  std::vector<std::string> assignments;  // NAME=VALUE as typed
  std::string plugin;
  int block = 512;
  bool force = false;
  bool quiet = false;
};

struct GenerateOptions {
  std::string output;
  double seconds = 5.0;
  int rate = 48000;
  std::string kind = "noise";
};

int runInspect(const InspectOptions& options);
int runRender(const RenderOptions& options);
int runGenerate(const GenerateOptions& options);

}  // namespace veltris_cli
