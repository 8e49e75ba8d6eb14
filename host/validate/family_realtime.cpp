// SPDX-License-Identifier: MIT
// Real-time safety: nothing on the audio thread that can wait (allocation,
// locks, sleeps, I/O), counted by a preloaded probe that first proves on a
// canary that it sees such calls; and how even the block cost is.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "host/validate/audio_support.h"
#include "host/validate/process_stats.h"
#include "host/validate/rt_probe/rt_probe.h"

namespace validate {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Probe {
  VeltrisRtArm arm = nullptr;
  VeltrisRtRead read = nullptr;
  bool ready() const { return arm && read; }
  VeltrisRtCounts counts() const {
    VeltrisRtCounts c{};
    read(&c);
    return c;
  }
};

Probe findProbe(TestContext& context) {
  Probe probe;
  if (kSanitized) {
    context.skip("a sanitizer build intercepts allocation itself");
    return probe;
  }
  void* arm = probeFunction("veltris_rt_probe_arm");
  void* read = probeFunction("veltris_rt_probe_read");
  if (!arm || !read) {
    context.skip(probeMissingReason());
    return probe;
  }
  static_assert(sizeof(void*) == sizeof(VeltrisRtArm), "function pointers differ");
  __builtin_memcpy(&probe.arm, &arm, sizeof arm);
  __builtin_memcpy(&probe.read, &read, sizeof read);
  return probe;
}

long total(const VeltrisRtCounts& c) { return c.allocations + c.frees + c.locks + c.sleeps + c.io; }

std::string countsText(const VeltrisRtCounts& c) {
  return std::to_string(c.allocations) + " allocations, " + std::to_string(c.frees) + " frees, " +
         std::to_string(c.locks) + " locks, " + std::to_string(c.sleeps) + " sleeps, " + std::to_string(c.io) +
         " I/O calls";
}

// The canary's allocations and the plug-in's must be seen the same way.
void armedRun(Probe& probe, vsthost::Plugin& plugin, Processor& processor, InputClass input, int frames) {
  generate(input, processor.in(), frames, processor.position(), processor.random());
  probe.arm(1);
  plugin.processReplacing(processor.in().pointers(), processor.out().pointers(), frames);
  probe.arm(0);
}

void canary(TestContext& context) {
  Probe probe = findProbe(context);
  if (!probe.ready()) return;
  const char* path = std::getenv("VELTRIS_RT_CANARY");
  if (!path) return context.fail("the canary plug-in (veltris_validate_canary.so) was not found beside the tool");
  std::string error;
  auto plugin = vsthost::Plugin::load(path, error);
  if (!plugin) return context.fail(error);
  plugin->open();
  plugin->resume();
  Processor processor(*plugin, 256);
  for (int b = 0; b < 100; ++b) armedRun(probe, *plugin, processor, InputClass::noise, 256);
  const VeltrisRtCounts c = probe.counts();
  context.figure("canary, 100 blocks: " + countsText(c));
  if (c.allocations < 100) context.fail("the probe missed the canary's allocation in some blocks");
}

void audioThread(TestContext& context) {
  Probe probe = findProbe(context);
  if (!probe.ready()) return;
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  const std::vector<double> rates = context.quick() ? std::vector<double>{44100, 96000} : matrixRates();
  long blocks = 0, sets = 0;
  for (double rate : rates) {
    for (InputClass input : allInputClasses()) {
      auto plugin = startPlugin(context, rate, 1024);
      if (!plugin) return;
      Processor processor(*plugin, 1024);
      // The first blocks may set up what the rate needs, as a host's warm-up would.
      for (int b = 0; b < 4; ++b) processor.run(input, 1024);
      const int params = plugin->effect()->numParams;
      for (int b = 0; b < 100; ++b) {
        armedRun(probe, *plugin, processor, input, std::uniform_int_distribution<int>(0, 1024)(random));
        ++blocks;
        if (params > 0) {
          probe.arm(1);
          plugin->setParameter(static_cast<int>(random() % params),
                               std::uniform_real_distribution<float>(0, 1)(random));
          probe.arm(0);
          ++sets;
        }
      }
      context.progress();
    }
  }
  const VeltrisRtCounts c = probe.counts();
  context.figure(std::to_string(blocks) + " blocks and " + std::to_string(sets) + " audio-thread parameter sets at " +
                 std::to_string(rates.size()) + " rates: " + countsText(c));
  if (total(c) > 0) context.fail("forbidden calls on the audio thread: " + countsText(c));
}

constexpr int kCostFrames = 64;

// One run: a fresh instance at the dearest setting (everything at the top of
// its range), warmed up, then fed the same stream as every other run; each
// block's time is folded into `fastest`, the lowest seen for that block.
bool timeRun(TestContext& context, std::vector<double>& fastest, bool first, double& slowestSeen) {
  auto plugin = startPlugin(context, 48000, kCostFrames);
  if (!plugin) return false;
  for (int i = 0; i < plugin->effect()->numParams; ++i) plugin->setParameter(i, 1.f);
  Processor processor(*plugin, kCostFrames);
  for (int b = 0; b < 2000; ++b) processor.run(InputClass::noise, kCostFrames);
  using Clock = std::chrono::steady_clock;
  for (double& best : fastest) {
    generate(InputClass::noise, processor.in(), kCostFrames, processor.position(), processor.random());
    const auto start = Clock::now();
    plugin->processReplacing(processor.in().pointers(), processor.out().pointers(), kCostFrames);
    const double time = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    best = first ? time : std::min(best, time);
    slowestSeen = std::max(slowestSeen, time);
    context.progress();
  }
  return true;
}

// A timer interrupt, a preemption or the hypervisor stops one block at a
// moment of the clock's choosing, a different block in every run. A slow block
// of the plug-in's own (a redesign, a buffer handed over, memory touched for
// the first time) comes at the same point of the same stream in every run. So
// each block counts with its fastest time over the runs, and runs are added
// until the figure passes or five have been made.
void blockCost(TestContext& context) {
  clearFlushToZero();
  constexpr int kMaxRuns = 5;
  constexpr double kLimit = 10;
  const bool pinned = pinToThisCpu();
  std::vector<double> fastest(static_cast<std::size_t>(context.scaled(200000, 20000)));
  std::vector<double> sorted;
  double p50 = 0, p999 = 0, worst = 0, slowestSeen = 0;
  int runs = 0;
  while (runs < kMaxRuns && (runs == 0 || worst > kLimit * p50)) {
    if (!timeRun(context, fastest, runs == 0, slowestSeen)) return;
    ++runs;
    sorted = fastest;
    std::sort(sorted.begin(), sorted.end());
    p50 = sorted[sorted.size() / 2];
    p999 = sorted[std::min(sorted.size() - 1, sorted.size() * 999 / 1000)];
    worst = sorted.back();
  }
  context.figure(std::to_string(fastest.size()) +
                 " blocks of 64 frames at 48 kHz, every parameter at 1, each at its fastest of " +
                 std::to_string(runs) + (runs == 1 ? " run" : " runs") + (pinned ? " on one CPU" : "") + ": p50 " +
                 formatDouble(p50) + " us, p99.9 " + formatDouble(p999) + " us, max " + formatDouble(worst) + " us (" +
                 formatDouble(worst / p50) + "x the median, limit 10x); slowest single block " +
                 formatDouble(slowestSeen) + " us");
  if (worst > kLimit * p50) {
    context.fail("a block took " + formatDouble(worst / p50) + "x the median in each of " + std::to_string(runs) +
                 " runs");
  }
}

}  // namespace

std::vector<TestCase> realtimeTests() {
  const std::string family = "Realtime";
  return {
      {family, "the probe catches the canary", canary, !kSanitized},
      {family, "nothing that waits on the audio thread", audioThread, !kSanitized},
      {family, "per-block cost at 48 kHz and 64 frames", blockCost},
  };
}

}  // namespace validate
