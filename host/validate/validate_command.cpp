// SPDX-License-Identifier: MIT
#include "host/validate/validate_command.h"

#include <CLI/CLI.hpp>

#include <memory>

#include "host/validate/validate.h"

namespace veltris_cli {

void addValidateCommand(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<validate::ValidateOptions>();
  auto seed = std::make_shared<unsigned>(0);
  CLI::App* command = app.add_subcommand("validate",
                                         "Run what hosts do to a plug-in in real sessions against any VST 2 effect, "
                                         "each test in a child process, and print a figure for each.");
  command->add_option("plugin", options->plugin, "The VST 2 plug-in (.so, or .dll on Windows)")->required();
  command->add_flag("--quick", options->quick, "A reduced matrix that runs within a minute");
  CLI::Option* seedOption = command->add_option("--seed", *seed, "Replay the random tests with this seed");
  command->add_option("--only", options->only,
                      "Run one family: Lifecycle, Audio, Parameters, State, Editor or Realtime");
  command->add_option("--junit", options->junit, "Also write a JUnit XML report here");
  commands.push_back({command, [options, seed, seedOption]() {
                        if (seedOption->count() > 0) options->seed = *seed;
                        return validate::runValidate(*options);
                      }});
}

}  // namespace veltris_cli
