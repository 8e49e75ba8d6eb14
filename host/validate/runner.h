// SPDX-License-Identifier: MIT
// Runs one test in a child process under a watchdog: the child reports
// progress over a pipe, and a child that goes quiet for too long, or dies on
// a signal or an exception, fails with what it last said and a backtrace when
// it crashed. runner_posix.cpp forks; runner_win.cpp starts the tool again.
#pragma once

#include <string>
#include <vector>

#include "host/validate/test_context.h"

namespace validate {

struct Outcome {
  enum class Status { passed, failed, skipped };
  Status status = Status::passed;
  std::vector<std::string> figures;
  std::vector<std::string> failures;
  std::string skipReason;
  bool seeded = false;
  unsigned seed = 0;
  double seconds = 0;
  std::vector<std::string> backtrace;
  std::string logTail;  // the last lines the child printed, kept for failures
};

struct RunSettings {
  std::string plugin;
  bool quick = false;
  int stallSeconds = 30;
  // The allocation probe to preload, empty when none was found.
  std::string probeLibrary;
};

Outcome runInChild(const TestCase& test, const RunSettings& settings, unsigned seed);

// In a process that runInChild started afresh (on Linux, with the probe
// preloaded; on Windows, every test), runs the one test it was started for
// and returns true; elsewhere returns false.
bool runPreloadedChild(const std::vector<TestCase>& tests, int& exitCode);

}  // namespace validate
