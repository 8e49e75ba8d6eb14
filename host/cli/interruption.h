// SPDX-License-Identifier: MIT
// Ctrl-C and SIGTERM while outputs are being written: the signals are taken
// by one thread at a moment of its choosing (no handler runs anywhere), the
// temporary files are removed, and the process ends by the signal as it
// would have without the tool's help.
#pragma once

#include <signal.h>

#include <chrono>

namespace veltris_cli {

class InterruptWatch {
 public:
  // Blocks SIGINT and SIGTERM (those the process was not started to ignore)
  // in this thread and in the threads it starts from now on.
  InterruptWatch();
  ~InterruptWatch();  // restores the signal mask
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Waits up to `timeout` for one of the signals. When one comes, removes the
  // unfinished outputs and ends the process by that signal; does not return.
  void poll(std::chrono::milliseconds timeout);

 private:
  sigset_t signals_;
  sigset_t previous_;
};

}  // namespace veltris_cli
