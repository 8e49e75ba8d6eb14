// SPDX-License-Identifier: MIT
// `veltris validate` on the tool's command line.
#pragma once

#include "host/cli/commands.h"

namespace veltris_cli {

void addValidateCommand(CLI::App& app, Commands& commands);

}  // namespace veltris_cli
