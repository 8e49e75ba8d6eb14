// SPDX-License-Identifier: MIT
// Lifecycle: how the plug-in comes up under different hosts, survives being
// loaded and unloaded over and over, and takes opcodes in any order.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "host/lib/fxp_program.h"
#include "host/validate/audio_support.h"
#include "host/validate/host_display.h"
#include "host/validate/library_exports.h"
#include "host/validate/process_stats.h"

namespace validate {
namespace {

constexpr double kRates[] = {8000,   11025,  22050,  32000,  44100,     48000,     88200,    96000,
                             176400, 192000, 384000, 768000, 1234.5678, 12345.678, 123456.78};

std::string describe(vsthost::Plugin& plugin) {
  const vst2::AEffect* e = plugin.effect();
  return "effect " + vsthost::uniqueIdText(e->uniqueID) + ", " + std::to_string(e->numParams) + " parameters, " +
         std::to_string(e->numInputs) + " in / " + std::to_string(e->numOutputs) + " out";
}

// Opens, plays a second of noise and closes, checking what came out.
void exercise(TestContext& context, vsthost::Plugin& plugin) {
  plugin.open();
  plugin.setSampleRate(48000);
  plugin.setBlockSize(512);
  plugin.resume();
  Processor processor(plugin, 512);
  for (int block = 0; block < 94; ++block) processor.run(InputClass::noise, 512);
  plugin.suspend();
  plugin.close();
  if (!processor.scan().clean()) context.fail("output: " + processor.scan().text());
}

void entryWith(TestContext& context, vsthost::HostConfig config, const std::string& host) {
  clearFlushToZero();
  config.recordCalls = false;
  std::string error;
  vsthost::LoadFailure failure = vsthost::LoadFailure::none;
  std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::load(context.plugin(), error, config, &failure);
  if (!plugin) {
    if (failure == vsthost::LoadFailure::refused) {
      context.figure(host + ": the entry refused to start, cleanly");
      return;
    }
    context.fail(error);
    return;
  }
  const vst2::AEffect* e = plugin->effect();
  if (e->numParams < 0 || e->numInputs < 0 || e->numOutputs < 0 || e->numPrograms < 0) {
    context.fail("negative counts in the descriptor");
    return;
  }
  context.figure(host + ": " + describe(*plugin));
  exercise(context, *plugin);
}

void settersBeforeOpen(TestContext& context) {
  clearFlushToZero();
  vsthost::HostConfig config;
  config.recordCalls = false;
  std::string error;
  auto plugin = vsthost::Plugin::load(context.plugin(), error, config);
  if (!plugin) return context.fail(error);
  const int params = plugin->effect()->numParams;
  for (int i = 0; i < params; ++i) {
    plugin->setParameter(i, 0.25f);
    (void)plugin->getParameter(i);
    (void)plugin->paramDisplay(i);
    (void)plugin->paramName(i);
  }
  plugin->setSampleRate(96000);
  plugin->setBlockSize(256);
  plugin->dispatch(vst2::effSetProgram, 0, 0);
  (void)plugin->programName();
  int moved = 0;
  for (int i = 0; i < params; ++i) moved += plugin->getParameter(i) == 0.25f;
  exercise(context, *plugin);
  context.figure("every setter before effOpen taken; " + std::to_string(moved) + " of " + std::to_string(params) +
                 " values kept through effOpen");
}

// Memory may also shrink below the warm-up's mark: "-52 KiB", not "+-52 KiB".
std::string signedKiB(double kib) { return (kib >= 0 ? "+" : "") + formatDouble(kib, 4) + " KiB"; }

void loadCycles(TestContext& context) {
  clearFlushToZero();
  HostDisplay display;
  const int cycles = static_cast<int>(context.scaled(100, 10));
  std::size_t baselineMemory = 0, halfwayMemory = 0, baselineHeap = 0;
  Holdings baseline{};
  int baselineWindows = 0, worstThreads = 0, worstWindows = 0, held = 0;
  std::vector<int> worstObjects(objectKinds().size(), 0);
  const std::set<std::string> librariesBefore = loadedLibraries();
  for (int cycle = -1; cycle < cycles; ++cycle) {
    auto plugin = openPlugin(context, 48000, 256);
    if (!plugin) return;
    HostDisplay::Window parent = 0;
    const bool editor = display.available() && (plugin->effect()->flags & vst2::flags::kHasEditor);
    if (editor) {
      parent = display.makeParent();
      plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent));
      for (int i = 0; i < 3; ++i) plugin->dispatch(vst2::effEditIdle);
    }
    plugin->resume();
    Processor processor(*plugin, 256);
    for (int block = 0; block < 8; ++block) processor.run(InputClass::noise, 256);
    plugin->suspend();
    if (cycle < 0) held = holdLibrariesSince(librariesBefore, context.plugin());
    if (editor) plugin->dispatch(vst2::effEditClose);
    plugin->close();
    plugin.reset();
    display.destroy(parent);
    if (!processor.scan().clean()) context.fail("cycle " + std::to_string(cycle) + ": " + processor.scan().text());
    const Holdings now = holdingsNow();
    const int windows = display.topLevelCount();
    // The first cycle is the warm-up: libraries the plug-in pulls in may
    // keep their caches for good, as they would in a host.
    if (cycle < 0) {
      baseline = now;
      baselineWindows = windows;
      baselineMemory = residentBytes();
      baselineHeap = heapInUseBytes();
      continue;
    }
    if (cycle == cycles / 2) halfwayMemory = residentBytes();
    worstThreads = std::max(worstThreads, now.threads - baseline.threads);
    worstWindows = std::max(worstWindows, windows - baselineWindows);
    for (std::size_t k = 0; k < worstObjects.size(); ++k) {
      worstObjects[k] = std::max(worstObjects[k], now.objects[k] - baseline.objects[k]);
    }
    context.progress();
  }
  const std::size_t finalMemory = residentBytes();
  const double growth = (static_cast<double>(finalMemory) - static_cast<double>(baselineMemory)) / 1024.0;
  // Resident memory hides a leak of pages that were never touched; the
  // heap in use does not.
  const double heapGrowth = (static_cast<double>(heapInUseBytes()) - static_cast<double>(baselineHeap)) / 1024.0;
  const double lastHalf = (static_cast<double>(finalMemory) - static_cast<double>(halfwayMemory)) / 1024.0;
  std::string objectsText;
  for (std::size_t k = 0; k < worstObjects.size(); ++k) {
    objectsText += ", " + objectKinds()[k] + " +" + std::to_string(worstObjects[k]);
  }
  context.figure(std::to_string(cycles) + " cycles" +
                 (display.available() ? " with the editor" : " (no display: no editor)") + ": threads +" +
                 std::to_string(worstThreads) + objectsText + ", windows +" + std::to_string(worstWindows) +
                 " at worst; resident memory " + signedKiB(growth) + ", " + signedKiB(lastHalf) +
                 " of it in the last half, heap in use " + signedKiB(heapGrowth) + " (after a warm-up cycle, " +
                 std::to_string(held) + " libraries it pulled in held loaded as a host holds its toolkit)");
  if (worstThreads > 0) context.fail("threads left behind: up to " + std::to_string(worstThreads));
  for (std::size_t k = 0; k < worstObjects.size(); ++k) {
    if (worstObjects[k] > 0) context.fail(objectKinds()[k] + " left behind: up to " + std::to_string(worstObjects[k]));
  }
  if (worstWindows > 0) context.fail("windows left behind: up to " + std::to_string(worstWindows));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers keep freed memory in quarantine and their own heap, so
  // memory is not judged in their builds.
  context.figure("memory not judged under a sanitizer");
  return;
#endif
  if (growth >= 1024.0) context.fail("resident memory grew by " + formatDouble(growth, 4) + " KiB");
  if (heapGrowth >= 1024.0) {
    context.fail("the heap in use grew by " + formatDouble(heapGrowth / cycles, 4) + " KiB a cycle");
  }
}

void randomSequences(TestContext& context) {
  clearFlushToZero();
  context.usesSeed();
  std::mt19937 random(context.seed());
  const long sequences = context.scaled(10000, 500);
  constexpr int kMaxBlock = 4096;
  // Holding one instance keeps the library mapped, so each sequence costs
  // an entry call rather than a dlopen.
  auto keeper = openPlugin(context, 48000, 512);
  if (!keeper) return;
  Channels in(keeper->effect()->numInputs, kMaxBlock), out(keeper->effect()->numOutputs, kMaxBlock);
  OutputScan scan;
  std::int64_t position = 0;
  long processedBeforeResume = 0, closedResumed = 0;
  for (long s = 0; s < sequences; ++s) {
    std::string error;
    vsthost::HostConfig config;
    config.recordCalls = false;
    auto plugin = vsthost::Plugin::load(context.plugin(), error, config);
    if (!plugin) return context.fail("sequence " + std::to_string(s) + ": " + error);
    plugin->open();
    const int params = plugin->effect()->numParams;
    const int programs = plugin->effect()->numPrograms;
    int block = 1024;
    bool resumed = false;
    const int steps = std::uniform_int_distribution<int>(1, 30)(random);
    bool closed = false;
    for (int step = 0; step < steps && !closed; ++step) {
      switch (std::uniform_int_distribution<int>(0, 11)(random)) {
        case 0:
          plugin->setSampleRate(static_cast<float>(kRates[random() % std::size(kRates)]));
          break;
        case 1:
          block = std::uniform_int_distribution<int>(1, kMaxBlock)(random);
          plugin->setBlockSize(block);
          break;
        case 2:
          plugin->resume();
          resumed = true;
          break;
        case 3:
          plugin->suspend();
          resumed = false;
          break;
        case 4:
        case 5: {
          const int frames = std::uniform_int_distribution<int>(0, block)(random);
          generate(InputClass::noise, in, frames, position, random);
          plugin->processReplacing(in.pointers(), out.pointers(), frames);
          scan.scan(out, frames);
          processedBeforeResume += !resumed;
          break;
        }
        case 6:
          if (params > 0)
            plugin->setParameter(static_cast<int>(random() % params),
                                 std::uniform_real_distribution<float>(0, 1)(random));
          break;
        case 7:
          if (params > 0) {
            (void)plugin->getParameter(static_cast<int>(random() % params));
            (void)plugin->paramDisplay(static_cast<int>(random() % params));
          }
          break;
        case 8:
          if (programs > 0) plugin->dispatch(vst2::effSetProgram, 0, static_cast<int>(random() % programs));
          break;
        case 9:
          plugin->dispatch(vst2::effStartProcess);
          break;
        case 10:
          plugin->dispatch(vst2::effStopProcess);
          break;
        case 11:
          closedResumed += resumed;
          plugin->close();
          closed = true;
          break;
      }
    }
    if (!closed && (random() & 1)) closedResumed += resumed;
    plugin.reset();
    context.progress();
  }
  keeper.reset();
  context.figure(std::to_string(sequences) + " sequences (" + std::to_string(processedBeforeResume) +
                 " blocks before resume, " + std::to_string(closedResumed) + " closed while resumed): " + scan.text());
  if (scan.nonFinite > 0) context.fail("non-finite output: " + scan.text());
}

void exportedSymbols(TestContext& context) {
  LibraryExports exports;
  std::string error;
  if (!readLibraryExports(context.plugin(), exports, error)) return context.fail(error);
  std::set<std::string> extra(exports.names.begin(), exports.names.end());
  std::string found, expected;
  bool missing = false;
  for (const std::string& entry : exports.entryPoints) {
    const bool has = extra.erase(entry) > 0;
    missing = missing || !has;
    found += " " + entry + (has ? " yes," : " no,");
    expected += (expected.empty() ? "" : " and ") + entry;
  }
  context.figure(std::to_string(exports.names.size()) + " exported:" + found + " others " +
                 std::to_string(extra.size()) +
                 (exports.format == "ELF" ? "" : " (" + exports.format + ": " + expected + " alone expected)"));
  if (missing)
    context.fail(expected + (exports.entryPoints.size() > 1 ? " must both be exported" : " must be exported"));
  if (!extra.empty()) {
    std::string some;
    int shown = 0;
    for (const std::string& name : extra) {
      if (shown++ == 5) break;
      some += " " + name;
    }
    context.fail("exports more than the entry points, e.g." + some);
  }
}

}  // namespace

std::vector<TestCase> lifecycleTests() {
  const std::string family = "Lifecycle";
  vsthost::HostConfig onlyVersion;
  onlyVersion.answerOnlyVersion = true;
  vsthost::HostConfig versionZero;
  versionZero.versionAnswer = 0;
  return {
      {family, "entry with a full host", [](TestContext& c) { entryWith(c, {}, "full host"); }},
      {family, "entry with a host answering only the version",
       [onlyVersion](TestContext& c) { entryWith(c, onlyVersion, "version-only host"); }},
      {family, "entry with a host answering version 0",
       [versionZero](TestContext& c) { entryWith(c, versionZero, "version-0 host"); }},
      {family, "setters before effOpen", settersBeforeOpen},
      {family, "load to unload cycles", loadCycles},
      {family, "random opcode sequences", randomSequences},
      {family, "exported dynamic symbols", exportedSymbols},
  };
}

}  // namespace validate
