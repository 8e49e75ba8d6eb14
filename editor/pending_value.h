// SPDX-License-Identifier: MIT
// One value waiting for a box, with the parameter it belongs to, in one word
// so that a reader never pairs an index with another index's value. Any
// thread posts; the editor's thread takes. A post overwrites what was not yet
// taken: only the latest value matters to a box.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

class PendingValue {
 public:
  void post(long index, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    word.store(kPendingFlag | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32) | bits,
               std::memory_order_release);
  }

  bool take(long& index, float& value) {
    const std::uint64_t taken = word.exchange(0, std::memory_order_acq_rel);
    if ((taken & kPendingFlag) == 0) return false;
    index = static_cast<long>(static_cast<std::int32_t>((taken >> 32) & 0x7FFFFFFFu));
    const auto bits = static_cast<std::uint32_t>(taken & 0xFFFFFFFFu);
    std::memcpy(&value, &bits, sizeof value);
    return true;
  }

 private:
  static constexpr std::uint64_t kPendingFlag = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> word{0};
};
