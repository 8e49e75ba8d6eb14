// SPDX-License-Identifier: MIT
// Parameters: every value a host can send, from any thread, and the texts
// the plug-in writes back into buffers of the sizes hosts really pass.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "dsp/parameter_table.h"
#include "host/validate/audio_support.h"
#include "host/validate/host_display.h"

namespace validate {
namespace {

constexpr int kBlock = 256;

std::string peakText(float peak) { return formatDouble(dbOf(peak), 4) + " dBFS"; }

void randomSets(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  auto plugin = startPlugin(context, 48000, kBlock);
  if (!plugin) return;
  const int params = plugin->effect()->numParams;
  Processor processor(*plugin, kBlock);
  const long sets = context.scaled(10000, 1000);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  for (long s = 0; s < sets && params > 0; ++s) {
    const int count = std::uniform_int_distribution<int>(1, params)(random);
    for (int i = 0; i < count; ++i) plugin->setParameter(static_cast<int>(random() % params), unit(random));
    processor.run(InputClass::noise, kBlock);
    context.progress();
  }
  context.figure(std::to_string(sets) + " random sets: " + processor.scan().text() + ", peak " +
                 peakText(processor.scan().peak));
  if (processor.scan().nonFinite > 0) context.fail(processor.scan().text());
}

// Plays full-scale noise and a full-scale sine at `hz` through a setting.
OutputScan playSetting(TestContext& context, const std::vector<float>& values, double hz) {
  OutputScan total;
  for (InputClass input : {InputClass::noise, InputClass::squareWithDc}) {
    auto plugin = startPlugin(context, 48000, kBlock);
    if (!plugin) return total;
    for (std::size_t i = 0; i < values.size(); ++i) plugin->setParameter(static_cast<int>(i), values[i]);
    Processor processor(*plugin, kBlock);
    for (int b = 0; b < 400; ++b) processor.run(input, kBlock);
    total.add(processor.scan());
  }
  auto plugin = startPlugin(context, 48000, kBlock);
  if (!plugin) return total;
  for (std::size_t i = 0; i < values.size(); ++i) plugin->setParameter(static_cast<int>(i), values[i]);
  Processor processor(*plugin, kBlock);
  for (int b = 0; b < 400; ++b) {
    for (int c = 0; c < processor.in().count(); ++c) {
      for (int i = 0; i < kBlock; ++i) {
        processor.in().channel(c)[i] =
            static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(b * kBlock + i) / 48000));
      }
    }
    plugin->processReplacing(processor.in().pointers(), processor.out().pointers(), kBlock);
    processor.scan().scan(processor.out(), kBlock);
  }
  total.add(processor.scan());
  return total;
}

void cornersAndStacks(TestContext& context) {
  clearFlushToZero();
  int params = 0, id = 0;
  {
    auto probe = openPlugin(context, 48000, kBlock);
    if (!probe) return;
    params = probe->effect()->numParams;
    id = probe->effect()->uniqueID;
  }
  struct Case {
    std::string name;
    std::vector<float> values;
    double hz;
  };
  std::vector<Case> cases = {{"all 0", std::vector<float>(params, 0.f), 1000},
                             {"all 1", std::vector<float>(params, 1.f), 1000}};
  if (id == eq::kUniqueID) {
    // Every band at +20 dB and the narrowest Q, piled on one frequency.
    for (const auto& [name, frequency] :
         {std::pair<const char*, float>{"worst stack at 819 Hz", 0.5f}, {"worst stack at Nyquist", 1.f}}) {
      std::vector<float> values(params, 0.5f);
      for (int band = 1; band <= dsp::kBandCount; ++band) {
        values[eq::bandParameter(band, eq::BandRole::gain)] = 1.f;
        values[eq::bandParameter(band, eq::BandRole::width)] = 1.f;
        values[eq::bandParameter(band, eq::BandRole::frequency)] = frequency;
      }
      values[eq::kOutGainIndex] = 1.f;
      cases.push_back({name, values, std::min(eq::toPhysical(eq::Quantity::bandFrequency, frequency), 23520.0)});
    }
  }
  std::string summary;
  for (const Case& c : cases) {
    const OutputScan scan = playSetting(context, c.values, c.hz);
    summary += (summary.empty() ? "" : ", ") + c.name + " peak " + peakText(scan.peak);
    if (scan.nonFinite > 0) context.fail(c.name + ": " + scan.text());
    context.progress();
  }
  context.figure(summary + " (full-scale noise, square and sine)");
}

void oddValues(TestContext& context) {
  clearFlushToZero();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {-1.f, -0.f, 1e-45f, 1.f + 1e-6f, 2.f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                          inf,  -inf};
  auto plugin = startPlugin(context, 48000, kBlock);
  if (!plugin) return;
  const int params = plugin->effect()->numParams;
  Processor processor(*plugin, kBlock);
  long calls = 0;
  for (int index = 0; index < params; ++index) {
    for (float value : values) {
      plugin->setParameter(index, value);
      (void)plugin->getParameter(index);
      (void)plugin->paramDisplay(index);
      processor.run(InputClass::noise, kBlock);
      ++calls;
    }
    plugin->setParameter(index, 0.5f);
    context.progress();
  }
  for (int index : {-1, params, INT_MAX}) {
    for (float value : values) {
      plugin->setParameter(index, value);
      (void)plugin->getParameter(index);
      ++calls;
    }
    (void)plugin->paramDisplay(index);
    (void)plugin->paramName(index);
    (void)plugin->paramLabel(index);
    plugin->dispatch(vst2::effCanBeAutomated, index);
    plugin->dispatch(vst2::effString2Parameter, index, 0, const_cast<char*>("0.5"));
    processor.run(InputClass::noise, kBlock);
  }
  context.figure(std::to_string(calls) + " odd values and indices -1, numParams, INT_MAX: " + processor.scan().text() +
                 ", peak " + peakText(processor.scan().peak));
  if (processor.scan().nonFinite > 0) context.fail(processor.scan().text());
}

// A buffer of exactly `size` bytes as far as the plug-in may know, with a
// guard behind it so that an overrun shows without a sanitizer too.
struct TextCheck {
  long calls = 0, overruns = 0, unterminated = 0, untouched = 0;
  std::string first;
  void run(vsthost::Plugin& plugin, vst2::int32 opcode, vst2::int32 index, std::size_t size, const char* what) {
    constexpr std::size_t kGuard = 64;
    constexpr unsigned char kFill = 0x7f;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size + kGuard]);
    std::memset(buffer.get(), kFill, size + kGuard);
    plugin.dispatch(opcode, index, 0, buffer.get());
    ++calls;
    bool over = false;
    for (std::size_t i = size; i < size + kGuard; ++i) over |= buffer[i] != kFill;
    const bool terminated = std::memchr(buffer.get(), 0, size) != nullptr;
    bool touched = false;
    for (std::size_t i = 0; i < size; ++i) touched |= buffer[i] != kFill;
    // An operation with nothing to say for an index may leave the host's
    // buffer as it was; what it writes must end inside the buffer.
    untouched += !touched;
    overruns += over;
    const bool unfinished = touched && !terminated;
    unterminated += unfinished;
    if ((over || unfinished) && first.empty()) {
      first = std::string(what) + " of index " + std::to_string(index) + " in " + std::to_string(size) +
              " bytes: " + (over ? "wrote past the end" : "left unterminated");
    }
  }
};

void textBuffers(TestContext& context) {
  auto plugin = openPlugin(context, 48000, kBlock);
  if (!plugin) return;
  const int params = plugin->effect()->numParams;
  TextCheck check;
  for (int index = 0; index < params; ++index) {
    check.run(*plugin, vst2::effGetParamName, index, 9, "name");
    check.run(*plugin, vst2::effGetParamLabel, index, 9, "label");
    for (int step = 0; step < 100; ++step) {
      plugin->setParameter(index, static_cast<float>(step) / 99.f);
      check.run(*plugin, vst2::effGetParamDisplay, index, 9, "display");
    }
    plugin->setParameter(index, 0.5f);
    context.progress();
  }
  check.run(*plugin, vst2::effGetProgramName, 0, 24, "program name");
  for (int p = 0; p < std::min(plugin->effect()->numPrograms, 128); ++p) {
    check.run(*plugin, vst2::effGetProgramNameIndexed, p, 24, "indexed program name");
  }
  check.run(*plugin, vst2::effGetEffectName, 0, 33, "effect name");
  check.run(*plugin, vst2::effGetVendorString, 0, 65, "vendor");
  check.run(*plugin, vst2::effGetProductString, 0, 65, "product");
  context.figure(std::to_string(check.calls) + " text calls into 9/24/33/65-byte buffers: " +
                 std::to_string(check.overruns) + " overruns, " + std::to_string(check.unterminated) +
                 " unterminated, " + std::to_string(check.untouched) + " left as they were");
  if (!check.first.empty()) context.fail("first: " + check.first);
}

void soak(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  auto plugin = startPlugin(context, 48000, kBlock);
  if (!plugin) return;
  HostDisplay display;
  HostDisplay::Window parent = 0;
  const bool editor = display.available() && (plugin->effect()->flags & vst2::flags::kHasEditor);
  if (editor) {
    parent = display.makeParent();
    plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent));
  }
  const int params = plugin->effect()->numParams;
  // Every thread must have done its share, not just the fastest one.
  const long target = context.scaled(1'000'000, 100'000);
  const double seconds = context.quick() ? 3.0 : 60.0;
  std::atomic<long> calls{0}, blocks{0}, sets{0}, reads{0};
  std::atomic<bool> stop{false};
  std::atomic<long> nonFinite{0};
  std::thread audio([&] {
    clearFlushToZero();
    Processor processor(*plugin, kBlock);
    while (!stop.load()) {
      processor.run(InputClass::noise, kBlock);
      nonFinite.store(static_cast<long>(processor.scan().nonFinite));
      calls.fetch_add(1);
      blocks.fetch_add(1);
    }
  });
  std::thread automation([&] {
    std::mt19937 random(context.seed());
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    while (!stop.load() && params > 0) {
      plugin->setParameter(static_cast<int>(random() % params), unit(random));
      calls.fetch_add(1);
      sets.fetch_add(1);
    }
  });
  std::thread idler([&] {
    while (!stop.load()) {
      plugin->dispatch(vst2::effEditIdle);
      calls.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread reader([&] {
    int index = 0;
    while (!stop.load() && params > 0) {
      (void)plugin->getParameter(index);
      (void)plugin->paramDisplay(index);
      index = (index + 1) % params;
      calls.fetch_add(2);
      reads.fetch_add(1);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  while ((blocks.load() < target / 4 || sets.load() < target / 4 || reads.load() < target / 4) &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    context.progress();
  }
  stop.store(true);
  for (std::thread* t : {&audio, &automation, &idler, &reader}) t->join();
  if (editor) plugin->dispatch(vst2::effEditClose);
  plugin->close();
  display.destroy(parent);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  context.figure(std::to_string(calls.load()) + " calls on 4 threads in " + formatDouble(took) + " s (" +
                 std::to_string(blocks.load()) + " blocks, " + std::to_string(sets.load()) + " sets, " +
                 std::to_string(reads.load()) + " reads)" + (editor ? " with the editor open and idled" : "") + ": " +
                 std::to_string(nonFinite.load()) + " non-finite samples");
  if (nonFinite.load() > 0) context.fail(std::to_string(nonFinite.load()) + " non-finite samples");
}

}  // namespace

std::vector<TestCase> parameterTests() {
  const std::string family = "Parameters";
  std::vector<TestCase> tests = {
      {family, "random sets with a block after each", randomSets},
      {family, "corners and the worst stack", cornersAndStacks},
      {family, "odd values and indices", oddValues},
      {family, "texts into exact-size buffers", textBuffers},
      {family, "four-thread soak", soak},
  };
  std::vector<TestCase> more = parameterCallbackTests();
  tests.insert(tests.end(), more.begin(), more.end());
  return tests;
}

}  // namespace validate
