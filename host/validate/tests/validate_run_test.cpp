// SPDX-License-Identifier: MIT
// The whole tool against plug-ins with known faults: each fault must show
// as a failure, and the run must still end with its count line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct RunResult {
  int status;
  std::string output;
};

RunResult validateWith(const std::string& fault, const std::string& arguments) {
  const std::string command =
      "VALIDATE_FAULT=" + fault + " " VALIDATE_DRIVER " validate " FAULTY_PLUGIN " " + arguments + " 2>&1";
  RunResult run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) run.output.append(chunk, n);
  run.status = pclose(pipe);
  return run;
}

std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

TEST(ValidateRun, ACleanPlugInPassesTheAudioFamily) {
  const RunResult run = validateWith("none", "--quick --only audio");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(lastLine(run.output).find(" passed, 0 failed"), std::string::npos) << run.output;
}

TEST(ValidateRun, FaultsFailTheirTestsAndTheRunStillEnds) {
  for (const char* fault : {"crash", "nan"}) {
    const RunResult run = validateWith(fault, "--quick --only audio --seed 5");
    EXPECT_NE(run.status, 0) << fault;
    EXPECT_EQ(lastLine(run.output).find(" 0 failed"), std::string::npos) << fault << "\n" << run.output;
    EXPECT_NE(run.output.find("(seed 5)"), std::string::npos) << fault;
  }
}

// Repeated runs forgive the machine its interruptions, never the plug-in a
// slow block that comes back at the same point of the stream.
TEST(ValidateRun, ASlowBlockOfThePlugInsOwnFailsTheBlockCost) {
  const RunResult run = validateWith("spike", "--quick --only realtime");
  EXPECT_NE(run.output.find("FAIL  Realtime / per-block cost"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("in each of 5 runs"), std::string::npos) << run.output;
}

TEST(ValidateRun, ACrashIsNamedBySignal) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer takes the crash itself and exits instead of dying by the signal";
#endif
  const RunResult run = validateWith("crash", "--quick --only lifecycle");
  EXPECT_NE(run.output.find("SIGSEGV"), std::string::npos) << run.output;
}

TEST(ValidateRun, AnUnknownFamilyIsAUsageError) {
  const RunResult run = validateWith("none", "--only nosuchfamily");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("no family named"), std::string::npos);
}

}  // namespace
