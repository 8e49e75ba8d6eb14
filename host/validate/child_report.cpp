// SPDX-License-Identifier: MIT
#include "host/validate/child_report.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace validate {
namespace {

std::string tailOf(const std::string& path, std::size_t lines) {
  std::ifstream file(path);
  std::vector<std::string> all;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    all.push_back(line);
  }
  std::ostringstream out;
  const std::size_t from = all.size() > lines ? all.size() - lines : 0;
  for (std::size_t i = from; i < all.size(); ++i) out << "    | " << all[i] << '\n';
  return out.str();
}

}  // namespace

void ChildReport::feed(const char* data, std::size_t size) {
  pending_.append(data, size);
  std::size_t start = 0, end;
  while ((end = pending_.find('\n', start)) != std::string::npos) {
    line(pending_.substr(start, end - start));
    start = end + 1;
  }
  pending_.erase(0, start);
}

void ChildReport::finish() {
  if (!pending_.empty()) line(pending_);
  pending_.clear();
}

void ChildReport::line(const std::string& text) {
  if (inBacktrace_) {
    outcome_.backtrace.push_back(text);
    return;
  }
  if (text.empty()) return;
  const std::string rest = text.substr(1);
  switch (text[0]) {
    case 'F':
      outcome_.figures.push_back(rest);
      break;
    case 'E':
      outcome_.failures.push_back(rest);
      break;
    case 'K':
      outcome_.skipReason = rest;
      break;
    case 'S':
      outcome_.seeded = true;
      break;
    case 'C':
      crashed_ = true;
      crashCode_ = std::strtoul(rest.c_str(), nullptr, 10);
      break;
    case 'B':
      inBacktrace_ = true;
      break;
    default:
      break;
  }
}

void concludeOutcome(Outcome& outcome, const std::string& logPath) {
  if (!outcome.failures.empty()) {
    outcome.status = Outcome::Status::failed;
    outcome.logTail = tailOf(logPath, 15);
  } else if (!outcome.skipReason.empty()) {
    outcome.status = Outcome::Status::skipped;
  }
}

}  // namespace validate
