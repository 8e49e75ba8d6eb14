// SPDX-License-Identifier: MIT
// The runner's verdicts on children that pass, fail, crash and hang.
#include <gtest/gtest.h>
#include <csignal>
#include <thread>

#include "host/validate/runner.h"

namespace validate {
namespace {

Outcome run(std::function<void(TestContext&)> body, int stallSeconds = 30) {
  RunSettings settings;
  settings.plugin = "unused";
  settings.stallSeconds = stallSeconds;
  return runInChild({"Family", "name", std::move(body)}, settings, 7);
}

TEST(Runner, CarriesFiguresFailuresAndTheSeedBack) {
  const Outcome outcome = run([](TestContext& c) {
    c.usesSeed();
    c.figure("first\nline");
    c.fail("why " + std::to_string(c.seed()));
  });
  EXPECT_EQ(outcome.status, Outcome::Status::failed);
  ASSERT_EQ(outcome.figures.size(), 1u);
  EXPECT_EQ(outcome.figures[0], "first line");
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0], "why 7");
  EXPECT_TRUE(outcome.seeded);
}

TEST(Runner, ACrashFailsWithTheSignalAndABacktrace) {
  const Outcome outcome = run([](TestContext&) { std::raise(SIGSEGV); });
  EXPECT_EQ(outcome.status, Outcome::Status::failed);
  ASSERT_FALSE(outcome.failures.empty());
  EXPECT_NE(outcome.failures[0].find("SIGSEGV"), std::string::npos) << outcome.failures[0];
  EXPECT_FALSE(outcome.backtrace.empty());
}

TEST(Runner, ASilentChildIsStoppedByTheWatchdog) {
  const Outcome outcome = run([](TestContext&) { std::this_thread::sleep_for(std::chrono::seconds(30)); }, 1);
  EXPECT_EQ(outcome.status, Outcome::Status::failed);
  ASSERT_FALSE(outcome.failures.empty());
  EXPECT_NE(outcome.failures[0].find("no progress"), std::string::npos);
  EXPECT_LT(outcome.seconds, 10);
}

TEST(Runner, ProgressKeepsASlowTestAlive) {
  const Outcome outcome = run(
      [](TestContext& c) {
        for (int i = 0; i < 25; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          c.progress();
        }
      },
      1);
  EXPECT_EQ(outcome.status, Outcome::Status::passed) << (outcome.failures.empty() ? "" : outcome.failures[0]);
}

TEST(Runner, AnExitWithoutAVerdictIsAFailure) {
  const Outcome outcome = run([](TestContext&) { std::_Exit(3); });
  EXPECT_EQ(outcome.status, Outcome::Status::failed);
}

}  // namespace
}  // namespace validate
