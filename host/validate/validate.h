// SPDX-License-Identifier: MIT
// `veltris validate`: drives a VST 2 effect through what hosts do to it in
// real sessions, each test in a child process of its own, and prints one
// figure per test so that robustness shows as numbers.
#pragma once

#include <optional>
#include <string>

namespace validate {

struct ValidateOptions {
  std::string plugin;
  bool quick = false;
  std::optional<unsigned> seed;  // replays every random test with this seed
  std::string only;              // a family name (case-insensitive), or empty for all
  std::string junit;             // a JUnit XML report is written here when set
};

// Prints one line per test and `N passed, N failed` last. Returns 0 when no
// test failed, 1 when one did, 2 when the run could not start.
int runValidate(const ValidateOptions& options);

}  // namespace validate
