// SPDX-License-Identifier: MIT
#include "vst3/shared_effect.h"

#include <mutex>
#include <new>
#include <random>

namespace veltris_vst3 {
namespace {

std::mutex registryLock;
SharedEffect* registryHead = nullptr;

// Tokens start at a random point so that one process's cannot be guessed
// from another's; each is checked against the live list anyway.
std::uint64_t nextToken() {
  static std::uint64_t counter = [] {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return ++counter;
}

}  // namespace

SharedEffect* SharedEffect::create() {
  auto* shared = new (std::nothrow) SharedEffect();
  if (shared == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(registryLock);
  shared->id = nextToken();
  shared->next = registryHead;
  registryHead = shared;
  return shared;
}

SharedEffect* SharedEffect::find(std::uint64_t token) {
  std::lock_guard<std::mutex> hold(registryLock);
  for (SharedEffect* s = registryHead; s != nullptr; s = s->next) {
    // A reference of 0 is one on its way out in release(), waiting for this lock.
    std::uint32_t count = s->references.load(std::memory_order_relaxed);
    if (s->id != token || count == 0) continue;
    while (count != 0 && !s->references.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) {
    }
    return count != 0 ? s : nullptr;
  }
  return nullptr;
}

void SharedEffect::release() {
  if (references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    for (SharedEffect** link = &registryHead; *link != nullptr; link = &(*link)->next) {
      if (*link == this) {
        *link = next;
        break;
      }
    }
  }
  delete this;
}

}  // namespace veltris_vst3
