// SPDX-License-Identifier: MIT
#include "host/validate/test_context.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace validate {
namespace {

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TestContext::TestContext(int channel, std::string plugin, bool quick, unsigned seed)
    : channel_(channel), plugin_(std::move(plugin)), quick_(quick), seed_(seed) {}

void TestContext::send(char tag, const std::string& text) {
  std::string line(1, tag);
  // Lines are the protocol, so a figure may not break one.
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    // Windows' write takes an unsigned count; a line is far shorter anyway.
    const auto chunk = static_cast<unsigned>(std::min<std::size_t>(left, 1u << 16));
    const auto n = ::write(channel_, data, chunk);
    if (n < 0 && errno == EINTR) continue;
    // The parent is gone: nobody reads the report, so finish quietly.
    if (n <= 0) return;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void TestContext::progress() {
  const std::int64_t now = nowNs();
  if (now - lastBeatNs_ < 100'000'000) return;
  lastBeatNs_ = now;
  send('H', "");
}

void TestContext::usesSeed() { send('S', std::to_string(seed_)); }
void TestContext::figure(const std::string& text) { send('F', text); }

void TestContext::fail(const std::string& why) {
  failed_ = true;
  send('E', why);
}

void TestContext::skip(const std::string& why) { send('K', why); }

}  // namespace validate
