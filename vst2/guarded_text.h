// SPDX-License-Identifier: MIT
// Runs a text-producing operation into a scratch buffer and hands the host at
// most `limit` bytes, terminating zero included. An operation that writes
// nothing leaves the host's buffer as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vst2 {

template <typename Operation>
bool writeGuardedText(void* hostBuffer, std::size_t limit, Operation&& operation) {
  if (hostBuffer == nullptr || limit == 0) return false;
  constexpr std::size_t kScratch = 512;
  constexpr unsigned char kUntouched = 0xA5;
  unsigned char scratch[kScratch + 1];
  std::memset(scratch, kUntouched, sizeof scratch);
  operation(reinterpret_cast<char*>(scratch));
  scratch[kScratch] = 0;

  std::size_t written = 0;
  while (written < kScratch && scratch[written] != kUntouched) ++written;
  if (written == 0 && scratch[0] == kUntouched) return false;

  const std::size_t length = std::min(std::strlen(reinterpret_cast<char*>(scratch)), limit - 1);
  auto* out = static_cast<char*>(hostBuffer);
  std::memcpy(out, scratch, length);
  out[length] = '\0';
  return true;
}

}  // namespace vst2
