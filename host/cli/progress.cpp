// SPDX-License-Identifier: MIT
#include "host/cli/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace veltris_cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int terminalWidth() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::size_t total)
    : shown_(enabled && total > 0 && ::isatty(STDERR_FILENO) == 1),
      total_(total),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - kRedrawInterval) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::size_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  draw(done);
}

void ProgressBar::draw(std::size_t done) {
  const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total_));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char tail[64];
  if (fraction > 0.0 && elapsed > 0.5) {
    std::snprintf(tail, sizeof tail, " %3d%%  %.0f s left", static_cast<int>(fraction * 100.0),
                  elapsed * (1.0 - fraction) / fraction);
  } else {
    std::snprintf(tail, sizeof tail, " %3d%%", static_cast<int>(fraction * 100.0));
  }
  const int width = std::max(10, terminalWidth() - 3 - static_cast<int>(std::string(tail).size()));
  const int filled = static_cast<int>(fraction * width);
  std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(width - filled), '.') + "]" + tail;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  // Back to the start of the line and clear it, so the summary replaces the bar.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace veltris_cli
