// SPDX-License-Identifier: MIT
// An X server for tests of the tool's windows: the one in $DISPLAY when
// there is one, otherwise a private Xvfb on a display number it picks itself.
#pragma once

#include <sys/types.h>

#include <string>

namespace hosttest {

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // False when there is no display and no Xvfb to start; `why` says which.
  bool available() const { return !display_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  std::string why_;
  pid_t xvfb_ = -1;
};

// True when `program` is found on $PATH.
bool onPath(const std::string& program);

}  // namespace hosttest
