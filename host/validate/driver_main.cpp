// SPDX-License-Identifier: MIT
// The validator on its own, for its tests and for trying it on a plug-in
// without the rest of the tool.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "host/validate/validate_command.h"

int main(int argc, char** argv) {
  CLI::App app{"veltris validate on its own", "veltris-validate"};
  app.require_subcommand(1);
  veltris_cli::Commands commands;
  veltris_cli::addValidateCommand(app, commands);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  for (const veltris_cli::Command& command : commands) {
    if (command.app->parsed()) return command.run();
  }
  return 2;
}
