// SPDX-License-Identifier: MIT
// Audio matrix, first half: every rate, block length and input class a
// session can produce, what the output is made of, and what silence costs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "host/validate/audio_support.h"

namespace validate {
namespace {

std::vector<double> ratesFor(const TestContext& context) {
  if (!context.quick()) return matrixRates();
  return {8000, 44100, 48000, 768000, 12345.678};
}

void rateMatrix(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  OutputScan total;
  std::string worst;
  const double seconds = context.quick() ? 0.1 : 0.5;
  const double tailSeconds = context.quick() ? 2.0 : 30.0;
  constexpr int kBlock = 512;
  for (double rate : ratesFor(context)) {
    for (InputClass input : allInputClasses()) {
      auto plugin = openPlugin(context, rate, kBlock);
      if (!plugin) return;
      // Resonant settings ring longest, which is where denormals breed.
      randomizeParameters(*plugin, random);
      plugin->resume();
      Processor processor(*plugin, kBlock);
      const double length = input == InputClass::impulse ? tailSeconds : seconds;
      const auto blocks = static_cast<long>(std::ceil(rate * length / kBlock));
      for (long b = 0; b < blocks; ++b) {
        processor.run(input, kBlock);
        context.progress();
      }
      plugin->suspend();
      const OutputScan& scan = processor.scan();
      if (!scan.clean() && worst.empty()) {
        worst = std::string(inputName(input)) + " at " + formatDouble(rate, 8) + " Hz: " + scan.text();
      }
      total.add(scan);
    }
  }
  context.figure(std::to_string(ratesFor(context).size()) + " rates x " + std::to_string(allInputClasses().size()) +
                 " inputs: " + total.text());
  if (!total.clean()) context.fail("first unclean case: " + worst);
}

void frameCounts(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  constexpr int kAnnounced = 4097;
  constexpr int kOversized = 3 * kAnnounced;
  auto plugin = startPlugin(context, 48000, kAnnounced);
  if (!plugin) return;
  randomizeParameters(*plugin, random);
  Processor processor(*plugin, kOversized);
  for (int frames = 0; frames <= kAnnounced; ++frames) {
    processor.run(InputClass::noise, frames);
    context.progress();
  }
  const long randomCalls = context.scaled(10000, 1000);
  std::uniform_int_distribution<int> length(0, kAnnounced);
  for (long i = 0; i < randomCalls; ++i) {
    processor.run(InputClass::noise, length(random));
    context.progress();
  }
  processor.run(InputClass::noise, kOversized);
  const OutputScan& scan = processor.scan();
  context.figure("0.." + std::to_string(kAnnounced) + " frames, " + std::to_string(randomCalls) +
                 " random lengths and one of " + std::to_string(kOversized) + " (block size " +
                 std::to_string(kAnnounced) + "): " + scan.text());
  if (!scan.clean()) context.fail(scan.text());
}

double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void silenceCost(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  constexpr int kBlock = 512;
  const std::vector<InputClass> inputs = {InputClass::noise, InputClass::silence, InputClass::floatMin};
  std::vector<std::unique_ptr<vsthost::Plugin>> plugins;
  std::vector<std::unique_ptr<Processor>> processors;
  const auto settings = static_cast<unsigned>(random());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    plugins.push_back(startPlugin(context, 48000, kBlock));
    if (!plugins.back()) return;
    std::mt19937 same(settings);
    randomizeParameters(*plugins.back(), same);
    processors.push_back(std::make_unique<Processor>(*plugins.back(), kBlock));
    // Long enough for a ringing filter to decay into denormals, if it does.
    for (int b = 0; b < 400; ++b) processors.back()->run(inputs[i], kBlock);
  }
  std::vector<std::vector<double>> times(inputs.size());
  const int rounds = static_cast<int>(context.scaled(200, 40));
  using Clock = std::chrono::steady_clock;
  // Interleaved rounds share whatever else the machine is doing.
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      for (int b = 0; b < 10; ++b) {
        Processor& p = *processors[i];
        generate(inputs[i], p.in(), kBlock, p.position(), p.random());
        const auto start = Clock::now();
        plugins[i]->processReplacing(p.in().pointers(), p.out().pointers(), kBlock);
        times[i].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
    }
    context.progress();
  }
  const double noise = medianOf(times[0]);
  const double silence = medianOf(times[1]) / noise, tiny = medianOf(times[2]) / noise;
  context.figure("median block (512 frames) noise " + formatDouble(noise) + " us; silence " + formatDouble(silence) +
                 "x, FLT_MIN " + formatDouble(tiny) + "x of noise (limit 1.5x)");
  if (silence > 1.5) context.fail("silence costs " + formatDouble(silence) + "x noise");
  if (tiny > 1.5) context.fail("FLT_MIN input costs " + formatDouble(tiny) + "x noise");
}

void recoveryAfterPoison(TestContext& context) {
  clearFlushToZero();
  constexpr int kBlock = 256;
  const std::pair<const char*, float> poisons[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                                   {"+inf", std::numeric_limits<float>::infinity()},
                                                   {"-inf", -std::numeric_limits<float>::infinity()}};
  std::string summary;
  for (const auto& [name, value] : poisons) {
    auto plugin = startPlugin(context, 48000, kBlock);
    if (!plugin) return;
    Processor processor(*plugin, kBlock);
    for (int b = 0; b < 20; ++b) processor.run(InputClass::noise, kBlock);
    Channels& in = processor.in();
    generate(InputClass::noise, in, kBlock, processor.position(), processor.random());
    for (int c = 0; c < in.count(); ++c) in.channel(c)[kBlock / 3] = value;
    plugin->processReplacing(in.pointers(), processor.out().pointers(), kBlock);
    OutputScan after;
    int badBlocks = 0;
    for (int b = 0; b < 400; ++b) {
      OutputScan block;
      generate(InputClass::noise, in, kBlock, processor.position(), processor.random());
      plugin->processReplacing(in.pointers(), processor.out().pointers(), kBlock);
      block.scan(processor.out(), kBlock);
      badBlocks += block.nonFinite > 0;
      after.add(block);
    }
    summary +=
        std::string(summary.empty() ? "" : ", ") + name + ": " + std::to_string(badBlocks) + " unfinite blocks after";
    if (badBlocks > 0) {
      context.fail(std::string("after a block with ") + name + ", " + std::to_string(badBlocks) +
                   " of 400 later blocks carry non-finite samples");
    }
  }
  context.figure(summary);
}

}  // namespace

std::vector<TestCase> audioTests() {
  const std::string family = "Audio";
  return {
      {family, "rates and input classes", rateMatrix},
      {family, "frame counts", frameCounts},
      {family, "cost of silence and FLT_MIN", silenceCost},
      {family, "recovery after NaN and inf", recoveryAfterPoison},
  };
}

}  // namespace validate
