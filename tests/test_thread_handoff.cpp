// SPDX-License-Identifier: MIT
// The two places where one thread hands values to another without a lock:
// the coefficient mailbox (setProgram to the audio thread) and the editor's
// pending value (any thread to the editor's). One thread posts as fast as it
// can, the other takes as fast as it can; every value taken must be one that
// was posted, whole, and none older than one taken before. Meant to run under
// ThreadSanitizer as well, which sees any access the hand-off leaves unordered.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "dsp/coefficient_mailbox.h"
#include "editor/pending_value.h"

namespace {

constexpr int kPosts = 20000;

dsp::CoefficientTable tableNumbered(int n) {
  dsp::CoefficientTable table{};
  const auto value = static_cast<double>(n);
  for (int k = 0; k <= dsp::kBandCount; ++k) {
    table.b0[k] = table.b1[k] = table.b2[k] = table.a1[k] = table.a2[k] = value;
  }
  table.invSampleRate = static_cast<float>(n);
  return table;
}

// The number the table carries, or -1 if its fields disagree (a torn copy).
int numberOf(const dsp::CoefficientTable& table) {
  const double n = table.b0[0];
  for (int k = 0; k <= dsp::kBandCount; ++k) {
    if (table.b0[k] != n || table.b1[k] != n || table.b2[k] != n || table.a1[k] != n || table.a2[k] != n) return -1;
  }
  return static_cast<double>(table.invSampleRate) == n ? static_cast<int>(n) : -1;
}

TEST(ThreadHandoff, TheMailboxHandsOverWholeTablesInOrder) {
  dsp::CoefficientMailbox mailbox;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    for (int n = 1; n <= kPosts; ++n) mailbox.post(tableNumbered(n));
    done.store(true, std::memory_order_release);
  });
  int last = 0;
  int taken = 0;
  int faults = 0;
  dsp::CoefficientTable table{};
  for (bool finished = false; !finished;) {
    finished = done.load(std::memory_order_acquire);  // one more look after the last post
    if (!mailbox.take(table)) continue;
    const int n = numberOf(table);
    if (n <= last || n > kPosts) ++faults;
    last = n;
    ++taken;
  }
  poster.join();
  EXPECT_EQ(faults, 0);
  EXPECT_GT(taken, 0);
  EXPECT_EQ(last, kPosts) << "the last table posted is the one left in use";
}

TEST(ThreadHandoff, APendingValueKeepsItsIndex) {
  PendingValue pending;
  std::atomic<bool> done{false};
  // Index and value are posted together: the value is the post's number, the
  // index follows from it, so a value paired with another post's index shows.
  const auto indexFor = [](int n) { return static_cast<long>(n % 45); };
  std::thread poster([&] {
    for (int n = 1; n <= kPosts; ++n) pending.post(indexFor(n), static_cast<float>(n));
    done.store(true, std::memory_order_release);
  });
  int last = 0;
  int taken = 0;
  int faults = 0;
  for (bool finished = false; !finished;) {
    finished = done.load(std::memory_order_acquire);
    long index = -1;
    float value = 0.0f;
    if (!pending.take(index, value)) continue;
    const int n = static_cast<int>(value);
    if (static_cast<float>(n) != value || n <= last || n > kPosts || index != indexFor(n)) ++faults;
    last = n;
    ++taken;
  }
  poster.join();
  EXPECT_EQ(faults, 0);
  EXPECT_GT(taken, 0);
  EXPECT_EQ(last, kPosts);
}

}  // namespace
