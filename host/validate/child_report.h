// SPDX-License-Identifier: MIT
// The parent's side of the line protocol a test's child speaks over its
// channel, the same whichever way the child was started: tagged lines
// gathered into the test's outcome, and the verdict once the child is gone.
#pragma once

#include <cstddef>
#include <string>

#include "host/validate/runner.h"

namespace validate {

class ChildReport {
 public:
  explicit ChildReport(Outcome& outcome) : outcome_(outcome) {}
  // Bytes as they come off the channel; every complete line is taken.
  void feed(const char* data, std::size_t size);
  // The channel is closed: a last line without its newline counts too.
  void finish();
  // The child said it crashed, and with which signal or exception code.
  bool crashed() const { return crashed_; }
  unsigned long crashCode() const { return crashCode_; }

 private:
  void line(const std::string& text);

  Outcome& outcome_;
  std::string pending_;
  bool inBacktrace_ = false;
  bool crashed_ = false;
  unsigned long crashCode_ = 0;
};

// Sets the status from what was gathered, and keeps the tail of the
// child's own output when it failed.
void concludeOutcome(Outcome& outcome, const std::string& logPath);

}  // namespace validate
