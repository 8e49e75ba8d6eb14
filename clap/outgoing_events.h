// SPDX-License-Identifier: MIT
// What the editor tells the host (values and gestures), on their way from
// the main thread to the next process or flush, which hands them to the
// host's output list. One producer (the main thread) and one consumer at a
// time (whichever thread processes or flushes); no locks, no allocation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace veltris_clap {

struct OutgoingEvent {
  enum Kind : std::uint8_t { value, gestureBegin, gestureEnd } kind;
  std::uint32_t id;
  double plain;
};

class OutgoingEvents {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // Main thread. False when full: the event is lost, the rest stay in order.
  bool push(const OutgoingEvent& event) {
    const std::size_t tail = written.load(std::memory_order_relaxed);
    if (tail - taken.load(std::memory_order_acquire) == kCapacity) return false;
    slots[tail % kCapacity] = event;
    written.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Hands every queued event to deliver(event) in order, stopping at the
  // first one it refuses (which stays queued). A second consumer that comes
  // while one is at work leaves at once, so a host that flushes and
  // processes at the same time loses no event and breaks nothing.
  template <typename Deliver>
  void drain(Deliver&& deliver) {
    if (consuming.exchange(true, std::memory_order_acquire)) return;
    std::size_t head = taken.load(std::memory_order_relaxed);
    const std::size_t end = written.load(std::memory_order_acquire);
    while (head != end && deliver(slots[head % kCapacity])) ++head;
    taken.store(head, std::memory_order_release);
    consuming.store(false, std::memory_order_release);
  }

  bool empty() const { return written.load(std::memory_order_acquire) == taken.load(std::memory_order_acquire); }

 private:
  OutgoingEvent slots[kCapacity] = {};
  std::atomic<std::size_t> written{0};
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> consuming{false};
};

}  // namespace veltris_clap
