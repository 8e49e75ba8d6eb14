// SPDX-License-Identifier: MIT
#include "host/cli/interruption.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/lib/atomic_file.h"

namespace veltris_cli {

InterruptWatch::InterruptWatch() {
  sigemptyset(&signals_);
  for (int number : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&signals_, number);
  }
  ::pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
}

InterruptWatch::~InterruptWatch() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void InterruptWatch::poll(std::chrono::milliseconds timeout) {
  const timespec wait{static_cast<time_t>(timeout.count() / 1000),
                      static_cast<long>(timeout.count() % 1000) * 1000000L};
  const int number = ::sigtimedwait(&signals_, nullptr, &wait);
  if (number <= 0) return;
  vsthost::abandonTemporaryFiles();
  // Over a progress bar, if one is drawn.
  if (::isatty(STDERR_FILENO) == 1) std::fputs("\r\033[K", stderr);
  std::fputs("veltris: interrupted; the unfinished outputs were removed\n", stderr);
  std::fflush(stderr);
  std::signal(number, SIG_DFL);
  ::pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
  std::raise(number);
  std::_Exit(128 + number);
}

}  // namespace veltris_cli
