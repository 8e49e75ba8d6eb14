// veltris: inspect the plug-in, render audio files through it and make test signals.
#include <CLI/CLI.hpp>

#include <exception>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"

int main(int argc, char** argv) {
  using namespace veltris_cli;
  CLI::App app{"Inspect the Veltris plug-in and render audio through it.", "veltris"};
  app.require_subcommand(1);

  InspectOptions inspect;
  CLI::App* inspectCommand = app.add_subcommand("inspect", "Print the plug-in's descriptor, parameters and programs");
  inspectCommand->add_option("plugin", inspect.plugin, "Plug-in library (default: ~/.vst/veltris.so, else beside this tool)");

  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand("render", "Process an audio file through the plug-in");
  renderCommand->add_option("in", render.input, "Input audio file")->required();
  renderCommand->add_option("out", render.output, "Output audio file (.wav, .flac, .aiff, .ogg)")->required();
  // One value per --set, so positional files after it are not swallowed.
  renderCommand->add_option("--set", render.assignments, "NAME=VALUE or INDEX=VALUE, value normalised 0..1")
      ->allow_extra_args(false);
  renderCommand->add_option("--plugin", render.plugin, "Plug-in library");
  renderCommand->add_option("--block", render.block, "Block size in frames")->check(CLI::Range(1, 1 << 20));
  renderCommand->add_flag("--force", render.force, "Allow OUT to be the same file as IN");
  renderCommand->add_flag("--quiet", render.quiet, "No summary on stderr");

  GenerateOptions generate;
  CLI::App* generateCommand = app.add_subcommand("generate", "Write a stereo test signal");
  generateCommand->add_option("out", generate.output, "Output audio file")->required();
  generateCommand->add_option("--seconds", generate.seconds, "Duration")->check(CLI::Range(0.001, 3600.0));
  generateCommand->add_option("--rate", generate.rate, "Sample rate in Hz")->check(CLI::Range(8000, 384000));
  generateCommand->add_option("--kind", generate.kind, "noise, sweep or impulse")
      ->check(CLI::IsMember({"noise", "sweep", "impulse"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    return fail(error.what(), kExitUsage);
  }

  try {
    if (inspectCommand->parsed()) return runInspect(inspect);
    if (renderCommand->parsed()) return runRender(render);
    return runGenerate(generate);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}
