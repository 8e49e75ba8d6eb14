// SPDX-License-Identifier: MIT
// veltris.exe: the host tool's Windows build, with what testing the DLL
// needs: inspect, render (WAV), gui and validate.
#include <CLI/CLI.hpp>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"
#include "host/validate/validate_command.h"

int main(int argc, char** argv) {
  using namespace veltris_cli;
  CLI::App app{"A VST 2 host for the command line, made for the Veltris equaliser.", "veltris"};
  app.require_subcommand(1);
  app.fallthrough(false);
  addVersionOption(app);
  // Every option is spelt -x or --name; a path that starts with a slash (a
  // Unix path under wine, a drive's root on Windows) is a path, not /option.
  app.allow_windows_style_options(false);

  Commands commands;
  addRenderCommand(app, commands);
  addInspectCommand(app, commands);
  addGuiCommand(app, commands);
  addValidateCommand(app, commands);

  return parseAndRun(app, commands, argc, argv);
}
