// SPDX-License-Identifier: MIT
#include "host/validate/validate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/validate/junit_report.h"
#include "host/validate/process_stats.h"
#include "host/validate/runner.h"

namespace validate {
namespace {

std::vector<TestCase> allTests() {
  std::vector<TestCase> tests;
  for (auto family :
       {lifecycleTests, audioTests, audioComparisonTests, parameterTests, stateTests, editorTests, realtimeTests}) {
    std::vector<TestCase> more = family();
    tests.insert(tests.end(), more.begin(), more.end());
  }
  return tests;
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool isFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

// PREFIX/lib/veltris/NAME for a tool installed as PREFIX/bin/veltris.
std::string inInstalledPrefix(const std::string& name) {
  std::string path = besideThisProgram("");
  if (path.size() < 2) return "";
  path.erase(path.rfind('/', path.size() - 2) + 1);
  return path + "lib/veltris/" + name;
}

// The helpers the build puts beside the tool, or an install into its
// prefix, unless the environment names others; published through the
// environment for the children.
std::string locateHelper(const char* variable, const char* fileName) {
  const char* given = std::getenv(variable);
  std::string path = given && *given ? given : besideThisProgram(fileName);
  if (!(given && *given) && !isFile(path)) path = inInstalledPrefix(fileName);
  if (!isFile(path)) return "";
  setEnvironment(variable, path);
  return path;
}

const char* statusWord(Outcome::Status status) {
  switch (status) {
    case Outcome::Status::passed:
      return "PASS";
    case Outcome::Status::failed:
      return "FAIL";
    case Outcome::Status::skipped:
      return "SKIP";
  }
  return "?";
}

void printOutcome(const TestCase& test, const Outcome& outcome) {
  std::string figures;
  for (const std::string& figure : outcome.figures) figures += (figures.empty() ? "" : "; ") + figure;
  if (outcome.status == Outcome::Status::skipped) {
    figures += (figures.empty() ? "" : "; ") + ("not run: " + outcome.skipReason);
  }
  std::printf("%s  %s / %s: %s", statusWord(outcome.status), test.family.c_str(), test.name.c_str(), figures.c_str());
  if (outcome.seeded) std::printf(" (seed %u)", outcome.seed);
  std::printf(" [%.1f s]\n", outcome.seconds);
  for (const std::string& failure : outcome.failures) std::printf("      failed: %s\n", failure.c_str());
  if (!outcome.backtrace.empty()) {
    std::printf("      backtrace:\n");
    for (const std::string& frame : outcome.backtrace) std::printf("        %s\n", frame.c_str());
  }
  if (outcome.status == Outcome::Status::failed && !outcome.logTail.empty()) {
    std::printf("      last output of the test:\n%s", outcome.logTail.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int runValidate(const ValidateOptions& options) {
  const std::vector<TestCase> tests = allTests();
  int childExit = 0;
  if (runPreloadedChild(tests, childExit)) return childExit;

  if (options.plugin.empty()) {
    std::fprintf(stderr, "veltris validate: no plug-in given\n");
    return 2;
  }
  if (!isFile(options.plugin)) {
    std::fprintf(stderr, "veltris validate: %s is not a file\n", options.plugin.c_str());
    return 2;
  }
  std::vector<const TestCase*> selected;
  std::vector<std::string> families;
  for (const TestCase& test : tests) {
    if (std::find(families.begin(), families.end(), test.family) == families.end()) {
      families.push_back(test.family);
    }
    if (options.only.empty() || lowered(test.family) == lowered(options.only)) selected.push_back(&test);
  }
  if (selected.empty()) {
    std::string known;
    for (const std::string& family : families) known += " " + family;
    std::fprintf(stderr, "veltris validate: no family named '%s' (families:%s)\n", options.only.c_str(), known.c_str());
    return 2;
  }

  RunSettings settings;
  // Children open the plug-in by this path from the same working folder, so keep it as given.
  settings.plugin = options.plugin;
  settings.quick = options.quick;
  settings.probeLibrary = locateHelper("VELTRIS_RT_PROBE", "veltris_rt_probe.so");
  locateHelper("VELTRIS_RT_CANARY", "veltris_validate_canary.so");

  std::random_device entropy;
  std::printf("veltris validate %s%s\n", options.plugin.c_str(), options.quick ? " (quick)" : "");
  std::fflush(stdout);
  std::vector<ReportedTest> results;
  int passed = 0, failed = 0, skipped = 0;
  std::string currentFamily;
  for (const TestCase* test : selected) {
    if (test->family != currentFamily) {
      currentFamily = test->family;
      std::printf("== %s\n", currentFamily.c_str());
    }
    const unsigned seed = options.seed ? *options.seed : entropy();
    Outcome outcome = runInChild(*test, settings, seed);
    printOutcome(*test, outcome);
    passed += outcome.status == Outcome::Status::passed;
    failed += outcome.status == Outcome::Status::failed;
    skipped += outcome.status == Outcome::Status::skipped;
    results.push_back({test, std::move(outcome)});
  }
  if (!options.junit.empty()) {
    std::string error;
    if (!writeJunit(options.junit, options.plugin, results, error)) {
      std::fprintf(stderr, "veltris validate: %s\n", error.c_str());
      ++failed;
    }
  }
  if (skipped > 0)
    std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  else
    std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

}  // namespace validate
