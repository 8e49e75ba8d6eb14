// SPDX-License-Identifier: MIT
// A progress bar on standard error for long renders, drawn only on a
// terminal and redrawn a few times a second at most.
#pragma once

#include <chrono>
#include <cstddef>

namespace veltris_cli {

class ProgressBar {
 public:
  // Draws nothing unless `enabled` and standard error is a terminal.
  ProgressBar(bool enabled, std::size_t total);
  ~ProgressBar();  // erases the bar
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool shown() const { return shown_; }
  void update(std::size_t done);
  void finish();

 private:
  void draw(std::size_t done);

  bool shown_ = false;
  bool drawn_ = false;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace veltris_cli
