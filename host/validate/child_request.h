// SPDX-License-Identifier: MIT
// How a runner tells a process it started afresh which test to run: the
// environment that both runners set in the parent and read back in the child.
// Only the channel is each system's own (a file descriptor, a handle).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/validate/runner.h"
#include "host/validate/test_context.h"

namespace validate {

// Names the test; a process without it was not started for one. The child
// takes it out of its environment, so that processes the plug-in starts are
// not taken for tests.
extern const char* const kChildTestVariable;

// The variables to set for the child that runs `test`, reporting on the
// channel that `channel` names.
std::vector<std::pair<const char*, std::string>> childVariables(const TestCase& test, const RunSettings& settings,
                                                                unsigned seed, const std::string& channel);

struct ChildRequest {
  std::string test;               // "family/name"
  const char* channel = nullptr;  // as the runner wrote it; null when unset
  unsigned seed = 0;
  bool quick = false;
  std::string plugin;
};

// In a process a runner started: what it was started for. False elsewhere.
bool readChildRequest(ChildRequest& request);

// Flushes what the test printed; the child's exit code.
int childExitCode(const TestContext& context);

// Runs the requested test in `context`, failing it when no test has that
// name; the child's exit code.
int runRequestedTest(const std::vector<TestCase>& tests, const std::string& wanted, TestContext& context);

}  // namespace validate
