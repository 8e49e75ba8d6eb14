// SPDX-License-Identifier: MIT
#include "host/validate/runner.h"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "host/validate/child_report.h"
#include "host/validate/child_request.h"

namespace validate {
namespace {

int gCrashChannel = -1;

void writeAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: only write(2) and backtrace, which was warmed up
// before the test started so that it does not load anything here.
void onCrash(int signo) {
  char line[32] = "C";
  int value = signo, digits = 0;
  char reversed[12];
  do {
    reversed[digits++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && digits < 11);
  int at = 1;
  while (digits > 0) line[at++] = reversed[--digits];
  line[at++] = '\n';
  writeAll(gCrashChannel, line, static_cast<std::size_t>(at));
  writeAll(gCrashChannel, "B\n", 2);
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, gCrashChannel);
  ::signal(signo, SIG_DFL);
  ::raise(signo);
}

void installCrashHandlers(int channel) {
  gCrashChannel = channel;
  void* warm[4];
  ::backtrace(warm, 4);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    ::sigaction(signo, &action, nullptr);
  }
  // A test writing to a parent that was killed must not die of SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

// ThreadSanitizer starts a thread of its own at a process's first
// pthread_create, and a forked child is such a process. Started before the
// test takes its baseline, it is not counted as a thread the plug-in left.
void startRuntimeThreads() {
#if defined(__SANITIZE_THREAD__)
  std::thread([] {}).join();
#endif
}

std::vector<std::string> ownCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(file, argument, '\0')) arguments.push_back(argument);
  return arguments;
}

[[noreturn]] void execWithProbe(const TestCase& test, const RunSettings& settings, unsigned seed, int channel) {
  for (const auto& [name, value] : childVariables(test, settings, seed, std::to_string(channel)))
    ::setenv(name, value.c_str(), 1);
  ::setenv("LD_PRELOAD", settings.probeLibrary.c_str(), 1);
  const std::vector<std::string> arguments = ownCommandLine();
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  const std::string why = std::string("Ecannot start the probed child: ") + std::strerror(errno) + "\n";
  writeAll(channel, why.data(), why.size());
  ::_exit(1);
}

std::string signalName(int signo) {
  const char* abbreviation = ::sigabbrev_np(signo);
  std::string name = abbreviation ? std::string("SIG") + abbreviation : "signal " + std::to_string(signo);
  const char* description = ::sigdescr_np(signo);
  if (description) name += std::string(" (") + description + ")";
  return name;
}

// Hands what arrives on `fd` to the report; returns false at end of file.
bool pump(int fd, ChildReport& report) {
  char chunk[4096];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) {
    report.finish();
    return false;
  }
  report.feed(chunk, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

Outcome runInChild(const TestCase& test, const RunSettings& settings, unsigned seed) {
  Outcome outcome;
  outcome.seed = seed;
  const auto started = std::chrono::steady_clock::now();
  int channel[2];
  if (::pipe(channel) != 0) {
    outcome.status = Outcome::Status::failed;
    outcome.failures.push_back(std::string("cannot make a pipe: ") + std::strerror(errno));
    return outcome;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string logTemplate = std::string(tmp && *tmp ? tmp : P_tmpdir) + "/veltris-validate-XXXXXX";
  std::vector<char> logName(logTemplate.begin(), logTemplate.end());
  logName.push_back('\0');
  const int logFd = ::mkstemp(logName.data());
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    outcome.status = Outcome::Status::failed;
    outcome.failures.push_back(std::string("cannot fork: ") + std::strerror(errno));
    ::close(channel[0]);
    ::close(channel[1]);
    if (logFd >= 0) ::close(logFd);
    return outcome;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::close(channel[0]);
    if (logFd >= 0) {
      ::dup2(logFd, STDOUT_FILENO);
      ::dup2(logFd, STDERR_FILENO);
      ::close(logFd);
    }
    if (test.preloadProbe && !settings.probeLibrary.empty()) execWithProbe(test, settings, seed, channel[1]);
    installCrashHandlers(channel[1]);
    startRuntimeThreads();
    TestContext context(channel[1], settings.plugin, settings.quick, seed);
    test.body(context);
    // A forked child holds the parent's whole heap, so a leak check here
    // would report the parent's objects; the sanitizer suites check leaks
    // instead.
    ::_exit(childExitCode(context));
  }
  ::setpgid(pid, pid);
  ::close(channel[1]);
  if (logFd >= 0) ::close(logFd);

  ChildReport report(outcome);
  bool stalled = false;
  for (;;) {
    pollfd watch{channel[0], POLLIN, 0};
    const int ready = ::poll(&watch, 1, settings.stallSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      stalled = true;
      // SIGABRT first, so the child's handler can say where it was stuck.
      ::kill(-pid, SIGABRT);
      pollfd last{channel[0], POLLIN, 0};
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < deadline && ::poll(&last, 1, 200) > 0) {
        if (!pump(channel[0], report)) break;
      }
      ::kill(-pid, SIGKILL);
      break;
    }
    if (!pump(channel[0], report)) break;
  }
  ::close(channel[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the test left running in its group goes with it.
  ::kill(-pid, SIGKILL);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (stalled) {
    outcome.failures.push_back("no progress for " + std::to_string(settings.stallSeconds) +
                               " s: the test hangs (stopped with SIGABRT)");
  } else if (WIFSIGNALED(status)) {
    const int signo = WTERMSIG(status);
    outcome.failures.push_back("crashed with " +
                               signalName(report.crashed() ? static_cast<int>(report.crashCode()) : signo));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && outcome.failures.empty()) {
    outcome.failures.push_back("the child exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  concludeOutcome(outcome, logName.data());
  if (logFd >= 0) ::unlink(logName.data());
  return outcome;
}

bool runPreloadedChild(const std::vector<TestCase>& tests, int& exitCode) {
  ChildRequest request;
  if (!readChildRequest(request)) return false;
  const int channel = std::atoi(request.channel ? request.channel : "-1");
  // Its own children (plug-in helpers) must not inherit the probe.
  ::unsetenv("LD_PRELOAD");
  ::unsetenv(kChildTestVariable);
  installCrashHandlers(channel);
  TestContext context(channel, request.plugin, request.quick, request.seed);
  exitCode = runRequestedTest(tests, request.test, context);
  return true;
}

}  // namespace validate
