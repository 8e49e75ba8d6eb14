#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>

#include "host/cli/cli_support.h"
#include "host/cli/commands.h"

namespace veltris_cli {

int parseAndRun(CLI::App& app, const Commands& commands, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(error);
    return fail(error.what(), kExitUsage);
  }
  try {
    for (const Command& command : commands) {
      if (!command.app->parsed()) continue;
      const int code = command.run();
      if (std::fflush(stdout) != 0) return fail("cannot write to standard output", kExitInput);
      return code;
    }
    return fail("no command given", kExitUsage);
  } catch (const ToolError& error) {
    return fail(error.what(), error.code());
  } catch (const std::bad_alloc&) {
    return fail("out of memory", kExitInput);
  } catch (const std::exception& error) {
    return fail(error.what(), kExitInput);
  }
}

}  // namespace veltris_cli
