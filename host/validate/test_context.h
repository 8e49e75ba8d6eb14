// SPDX-License-Identifier: MIT
// What a test body sees while it runs in its child process: where the
// plug-in is, how thorough to be, and how to report progress, figures and
// failures back to the parent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace validate {

class TestContext {
 public:
  TestContext(int channel, std::string plugin, bool quick, unsigned seed);

  const std::string& plugin() const { return plugin_; }
  bool quick() const { return quick_; }
  unsigned seed() const { return seed_; }
  // Full count, or the reduced one under --quick.
  long scaled(long full, long quick) const { return quick_ ? quick : full; }

  // Cheap enough to call every block: it writes to the parent at most ten
  // times a second, which keeps the watchdog from firing on a slow test.
  void progress();
  // Tells the parent this test is random, so it can print the seed.
  void usesSeed();
  // One part of the test's figure; the parts are joined with "; ".
  void figure(const std::string& text);
  // Marks the test failed; the test goes on, so later figures still show.
  void fail(const std::string& why);
  // The test does not apply (no X server, not this plug-in).
  void skip(const std::string& why);
  bool failed() const { return failed_; }

 private:
  void send(char tag, const std::string& text);

  int channel_;
  std::string plugin_;
  bool quick_;
  unsigned seed_;
  bool failed_ = false;
  std::int64_t lastBeatNs_ = 0;
};

struct TestCase {
  std::string family;
  std::string name;
  std::function<void(TestContext&)> body;
  // Run in a fresh executable with the allocation probe preloaded.
  bool preloadProbe = false;
};

std::vector<TestCase> lifecycleTests();
std::vector<TestCase> audioTests();
// The part of the audio family that compares renderings with each other.
std::vector<TestCase> audioComparisonTests();
std::vector<TestCase> parameterTests();
// Hosts that call back into the plug-in from inside its own calls.
std::vector<TestCase> parameterCallbackTests();
std::vector<TestCase> stateTests();
std::vector<TestCase> editorTests();
std::vector<TestCase> realtimeTests();

}  // namespace validate
