// SPDX-License-Identifier: MIT
#include "host/tests/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

extern char** environ;

namespace hosttest {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

XServer::XServer() {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    display_ = display;
    return;
  }
  if (!onPath("Xvfb")) {
    why_ = "no DISPLAY and no Xvfb on PATH";
    return;
  }
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    why_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // -displayfd: Xvfb takes the first free display number and writes it
  // there once it accepts connections, so tests never race each other for one.
  const std::string fd = std::to_string(pipeEnds[1]);
  std::vector<std::string> text{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& arg : text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    xvfb_ = -1;
    why_ = std::string("cannot start Xvfb: ") + std::strerror(spawned);
    return;
  }
  std::string number;
  for (;;) {
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (::poll(&ready, 1, 10000) <= 0) break;
    char c = 0;
    if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(pipeEnds[0]);
  if (number.empty()) {
    why_ = "Xvfb did not report a display";
    return;
  }
  display_ = ":" + number;
}

XServer::~XServer() {
  if (xvfb_ <= 0) return;
  ::kill(xvfb_, SIGTERM);
  int status = 0;
  ::waitpid(xvfb_, &status, 0);
}

}  // namespace hosttest
