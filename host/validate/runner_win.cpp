// SPDX-License-Identifier: MIT
// The runner on Windows: there is no fork, so each test runs in a new
// process of this same program, started with the tool's own command line and
// told through its environment which test to run and where to report. The
// child's unhandled exceptions are reported over the channel with a
// backtrace of module offsets; a job object takes whatever it started along
// when it ends.
#include "host/validate/runner.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/validate/child_report.h"
#include "host/validate/child_request.h"

namespace validate {
namespace {

// What the crash handler reports for abort(), which is no exception.
constexpr unsigned long kAbortCode = 3;

HANDLE gCrashChannel = INVALID_HANDLE_VALUE;

void writeAll(HANDLE channel, const char* text, std::size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (WriteFile(channel, text, static_cast<DWORD>(size), &written, nullptr) == FALSE || written == 0) return;
    text += written;
    size -= written;
  }
}

void writeText(const std::string& text) { writeAll(gCrashChannel, text.data(), text.size()); }

std::string hex(std::uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string frameText(void* address) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "?";
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(address), &module) != FALSE) {
    GetModuleFileNameA(module, name, sizeof name);
  }
  const char* base = std::strrchr(name, '\\');
  return std::string(base ? base + 1 : name) + "+" +
         hex(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(module));
}

// The faulting instruction first, then the frames the handler runs on, each
// as module+offset, which addr2line turns into a line of source.
void reportCrash(unsigned long code, void* at) {
  writeText("C" + std::to_string(code) + "\nB\n");
  if (at != nullptr) writeText("at " + frameText(at) + "\n");
  void* frames[48];
  const USHORT count = RtlCaptureStackBackTrace(1, 48, frames, nullptr);
  for (USHORT i = 0; i < count; ++i) writeText(frameText(frames[i]) + "\n");
}

LONG WINAPI onException(EXCEPTION_POINTERS* exception) {
  reportCrash(exception->ExceptionRecord->ExceptionCode, exception->ExceptionRecord->ExceptionAddress);
  return EXCEPTION_EXECUTE_HANDLER;
}

void onAbort(int) {
  reportCrash(kAbortCode, nullptr);
  TerminateProcess(GetCurrentProcess(), kAbortCode);
}

void installCrashHandlers(HANDLE channel) {
  gCrashChannel = channel;
  // No dialog waits for a person when the plug-in crashes.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(onException);
  std::signal(SIGABRT, onAbort);
}

std::string exceptionName(unsigned long code) {
  switch (code) {
    case kAbortCode:
      return "abort()";
    case EXCEPTION_ACCESS_VIOLATION:
      return "EXCEPTION_ACCESS_VIOLATION (0xc0000005)";
    case EXCEPTION_STACK_OVERFLOW:
      return "EXCEPTION_STACK_OVERFLOW (0xc00000fd)";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "EXCEPTION_ILLEGAL_INSTRUCTION (0xc000001d)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "EXCEPTION_INT_DIVIDE_BY_ZERO (0xc0000094)";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "EXCEPTION_PRIV_INSTRUCTION (0xc0000096)";
    case EXCEPTION_IN_PAGE_ERROR:
      return "EXCEPTION_IN_PAGE_ERROR (0xc0000006)";
    case EXCEPTION_BREAKPOINT:
      return "EXCEPTION_BREAKPOINT (0x80000003)";
    case 0xc0000409:
      return "STATUS_STACK_BUFFER_OVERRUN (0xc0000409)";
    default:
      return "exception " + hex(code);
  }
}

bool isCrashCode(DWORD code) {
  return code == kAbortCode || (code & 0xC0000000u) == 0xC0000000u || code == 0x80000003u;
}

std::string lastError() { return "error " + std::to_string(GetLastError()); }

std::string temporaryLog() {
  char directory[MAX_PATH + 1] = {};
  char path[MAX_PATH + 1] = {};
  if (GetTempPathA(sizeof directory, directory) == 0) std::strcpy(directory, ".");
  if (GetTempFileNameA(directory, "vlt", 0, path) == 0) return "";
  return path;
}

}  // namespace

Outcome runInChild(const TestCase& test, const RunSettings& settings, unsigned seed) {
  Outcome outcome;
  outcome.seed = seed;
  const auto started = std::chrono::steady_clock::now();
  const auto failNow = [&](const std::string& why) {
    outcome.status = Outcome::Status::failed;
    outcome.failures.push_back(why);
    return outcome;
  };
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (CreatePipe(&readEnd, &writeEnd, &inheritable, 0) == FALSE) return failNow("cannot make a pipe: " + lastError());
  // Only the child's end goes to the child.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const std::string logName = temporaryLog();
  HANDLE log = logName.empty()
                   ? INVALID_HANDLE_VALUE
                   : CreateFileA(logName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);

  for (const auto& [name, value] :
       childVariables(test, settings, seed, std::to_string(reinterpret_cast<std::uintptr_t>(writeEnd))))
    SetEnvironmentVariableA(name, value.c_str());
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = log;
  startup.hStdError = log;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const BOOL created = CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                      nullptr, &startup, &process);
  const std::string createError = lastError();
  SetEnvironmentVariableA(kChildTestVariable, nullptr);
  CloseHandle(writeEnd);
  if (log != INVALID_HANDLE_VALUE) CloseHandle(log);
  if (created == FALSE) {
    CloseHandle(readEnd);
    if (!logName.empty()) DeleteFileA(logName.c_str());
    return failNow("cannot start the test's process: " + createError);
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, process.hProcess);
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);

  ChildReport report(outcome);
  auto lastHeard = std::chrono::steady_clock::now();
  const auto drain = [&] {
    char chunk[4096];
    for (;;) {
      DWORD available = 0, got = 0;
      if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) == FALSE || available == 0) return;
      if (ReadFile(readEnd, chunk, sizeof chunk < available ? sizeof chunk : available, &got, nullptr) == FALSE ||
          got == 0)
        return;
      report.feed(chunk, got);
      lastHeard = std::chrono::steady_clock::now();
    }
  };
  bool stalled = false;
  for (;;) {
    const bool exited = WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
    drain();
    if (exited) break;
    if (std::chrono::steady_clock::now() - lastHeard > std::chrono::seconds(settings.stallSeconds)) {
      stalled = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  drain();
  report.finish();
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  // Whatever the test left running goes with it.
  if (job != nullptr) CloseHandle(job);
  CloseHandle(readEnd);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (stalled) {
    outcome.failures.push_back("no progress for " + std::to_string(settings.stallSeconds) +
                               " s: the test hangs (its process was terminated)");
  } else if (report.crashed() || isCrashCode(status)) {
    outcome.failures.push_back("crashed with " + exceptionName(report.crashed() ? report.crashCode() : status));
  } else if (status != 0 && outcome.failures.empty()) {
    outcome.failures.push_back("the child exited with status " + std::to_string(status));
  }
  concludeOutcome(outcome, logName);
  if (!logName.empty()) DeleteFileA(logName.c_str());
  return outcome;
}

bool runPreloadedChild(const std::vector<TestCase>& tests, int& exitCode) {
  ChildRequest request;
  if (!readChildRequest(request)) return false;
  HANDLE channel = reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::strtoull(request.channel ? request.channel : "0", nullptr, 10)));
  // Processes the plug-in starts are not tests.
  SetEnvironmentVariableA(kChildTestVariable, nullptr);
  installCrashHandlers(channel);
  // Binary, so that no line of the protocol gains a carriage return.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(channel), _O_WRONLY | _O_BINARY);
  TestContext context(fd, request.plugin, request.quick, request.seed);
  exitCode = runRequestedTest(tests, request.test, context);
  return true;
}

}  // namespace validate
