// SPDX-License-Identifier: MIT
// Editor: everything a host does to the editor window, in the orders hosts
// really do it, with audio and automation running underneath.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/validate/audio_support.h"
#include "host/validate/host_display.h"
#include "host/validate/process_stats.h"

namespace validate {
namespace {

using Milliseconds = std::chrono::milliseconds;

struct Baseline {
  Holdings holdings;
  int topLevels;
};

// Audio and automation on threads of their own for as long as it lives.
class Background {
 public:
  explicit Background(vsthost::Plugin& plugin) : plugin_(plugin) {
    audio_ = std::thread([this] {
      clearFlushToZero();
      Processor processor(plugin_, 256);
      while (!stop_.load()) {
        processor.run(InputClass::noise, 256);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      nonFinite_ = static_cast<long>(processor.scan().nonFinite);
    });
    automation_ = std::thread([this] {
      const int params = plugin_.effect()->numParams;
      for (unsigned i = 0; !stop_.load() && params > 0; ++i) {
        plugin_.setParameter(static_cast<int>(i % static_cast<unsigned>(params)), static_cast<float>(i % 101) / 100.f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  long finish() {
    stop_.store(true);
    audio_.join();
    automation_.join();
    return nonFinite_;
  }

 private:
  vsthost::Plugin& plugin_;
  std::atomic<bool> stop_{false};
  std::thread audio_, automation_;
  long nonFinite_ = 0;
};

// Skips the test without a display or an editor. Otherwise opens `editors`
// editors at once and closes them again before the test takes its baseline:
// the system keeps what the first windows of a process need (wine its device
// contexts and window surfaces), as it would in a host; a plug-in's own leak
// comes back with every open, and its library is unloaded in between.
bool needsEditor(TestContext& context, HostDisplay& display, int editors = 1) {
  if (!display.available()) {
    context.skip("no display");
    return false;
  }
  std::vector<std::unique_ptr<vsthost::Plugin>> probes;
  std::vector<HostDisplay::Window> parents;
  for (int i = 0; i < editors; ++i) {
    probes.push_back(openPlugin(context, 48000, 256));
    if (!probes.back()) return false;
    if (!(probes.back()->effect()->flags & vst2::flags::kHasEditor)) {
      context.skip("the plug-in has no editor");
      return false;
    }
    parents.push_back(display.makeParent());
    probes.back()->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parents.back()));
  }
  for (int round = 0; round < 3; ++round) {
    for (auto& probe : probes) probe->dispatch(vst2::effEditIdle);
  }
  for (auto& probe : probes) probe->dispatch(vst2::effEditClose);
  probes.clear();
  for (HostDisplay::Window parent : parents) display.destroy(parent);
  return true;
}

void checkBaseline(TestContext& context, HostDisplay& display, const Baseline& before) {
  display.sync();
  const Holdings now = holdingsNow();
  const int threads = now.threads - before.holdings.threads;
  const int windows = display.topLevelCount() - before.topLevels;
  std::string figure = "afterwards threads +" + std::to_string(threads);
  for (std::size_t k = 0; k < now.objects.size(); ++k) {
    const int more = now.objects[k] - before.holdings.objects[k];
    figure += ", " + objectKinds()[k] + " +" + std::to_string(more);
    if (more > 0) context.fail(std::to_string(more) + " " + objectKinds()[k] + " left behind");
  }
  context.figure(figure + ", windows +" + std::to_string(windows));
  if (threads > 0) context.fail(std::to_string(threads) + " threads left behind");
  if (windows > 0) context.fail(std::to_string(windows) + " windows left behind");
}

Baseline baselineNow(HostDisplay& display) { return {holdingsNow(), display.topLevelCount()}; }

void openCloseCycles(TestContext& context) {
  HostDisplay display;
  if (!needsEditor(context, display)) return;
  context.usesSeed();
  std::mt19937 random(context.seed());
  const Baseline before = baselineNow(display);
  long nonFinite = 0;
  const long cycles = context.scaled(500, 40);
  {
    auto plugin = startPlugin(context, 48000, 256);
    if (!plugin) return;
    Background background(*plugin);
    const HostDisplay::Window parent = display.makeParent();
    long opened = 0;
    for (long cycle = 0; cycle < cycles; ++cycle) {
      opened += plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent)) != 0;
      const auto dwell = Milliseconds(std::uniform_int_distribution<int>(0, 50)(random));
      const auto until = std::chrono::steady_clock::now() + dwell;
      while (std::chrono::steady_clock::now() < until) {
        plugin->dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(Milliseconds(5));
      }
      plugin->dispatch(vst2::effEditClose);
      context.progress();
    }
    nonFinite = background.finish();
    const std::size_t left = display.children(parent).size();
    display.destroy(parent);
    context.figure(std::to_string(cycles) + " open/close cycles (" + std::to_string(opened) +
                   " opened) with 0-50 ms dwell under audio and automation: " + std::to_string(nonFinite) +
                   " non-finite samples, " + std::to_string(left) + " windows left in the parent");
    if (left > 0) context.fail("the editor left windows in its parent");
    if (nonFinite > 0) context.fail(std::to_string(nonFinite) + " non-finite samples");
    plugin->close();
  }
  checkBaseline(context, display, before);
}

enum class Abuse {
  openTwice,
  closeTwice,
  closeWithoutOpen,
  effCloseWhileOpen,
  parentDestroyedFirst,
  idleNever,
  idleAt1kHz,
  idleFromAnotherThread
};

void abuse(TestContext& context, Abuse what) {
  HostDisplay display;
  if (!needsEditor(context, display)) return;
  const Baseline before = baselineNow(display);
  HostDisplay::Window parent = display.makeParent();
  {
    auto plugin = startPlugin(context, 48000, 256);
    if (!plugin) return;
    Background background(*plugin);
    const auto open = [&] { return plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent)); };
    const auto idle = [&](int times, int gapMs) {
      for (int i = 0; i < times; ++i) {
        plugin->dispatch(vst2::effEditIdle);
        if (gapMs > 0) std::this_thread::sleep_for(Milliseconds(gapMs));
      }
    };
    bool closed = false;
    switch (what) {
      case Abuse::openTwice:
        open();
        idle(3, 1);
        open();
        idle(3, 1);
        break;
      case Abuse::closeTwice:
        open();
        idle(3, 1);
        plugin->dispatch(vst2::effEditClose);
        break;
      case Abuse::closeWithoutOpen:
        break;
      case Abuse::effCloseWhileOpen:
        open();
        idle(3, 1);
        background.finish();
        plugin->close();
        closed = true;
        break;
      case Abuse::parentDestroyedFirst:
        open();
        idle(3, 1);
        display.destroy(parent);
        parent = 0;
        idle(20, 2);
        break;
      case Abuse::idleNever:
        open();
        std::this_thread::sleep_for(Milliseconds(50));
        break;
      case Abuse::idleAt1kHz:
        open();
        idle(context.quick() ? 300 : 1000, 1);
        break;
      case Abuse::idleFromAnotherThread: {
        open();
        std::thread other([&] { idle(200, 1); });
        other.join();
        break;
      }
    }
    if (!closed) {
      plugin->dispatch(vst2::effEditClose);
      idle(2, 1);
      const long nonFinite = background.finish();
      if (nonFinite > 0) context.fail(std::to_string(nonFinite) + " non-finite samples");
      if (parent != 0 && !display.children(parent).empty()) context.fail("the editor's window is still in its parent");
      plugin->close();
    }
  }
  display.destroy(parent);
  checkBaseline(context, display, before);
}

void manyEditors(TestContext& context) {
  HostDisplay display;
  if (!needsEditor(context, display, 8)) return;
  context.usesSeed();
  std::mt19937 random(context.seed());
  const Baseline before = baselineNow(display);
  {
    std::vector<std::unique_ptr<vsthost::Plugin>> plugins;
    std::vector<HostDisplay::Window> parents;
    int opened = 0;
    for (int i = 0; i < 8; ++i) {
      plugins.push_back(startPlugin(context, 48000, 256));
      if (!plugins.back()) return;
      parents.push_back(display.makeParent());
      opened += plugins.back()->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parents.back())) != 0;
    }
    for (int round = 0; round < 20; ++round) {
      for (auto& plugin : plugins) plugin->dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(Milliseconds(2));
    }
    std::vector<int> order = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(order.begin(), order.end(), random);
    std::string orderText;
    for (int i : order) {
      plugins[static_cast<std::size_t>(i)]->dispatch(vst2::effEditClose);
      for (auto& plugin : plugins) plugin->dispatch(vst2::effEditIdle);
      orderText += std::to_string(i);
    }
    // The plug-in's own connection may deliver the destruction a moment
    // after effEditClose returns.
    std::this_thread::sleep_for(Milliseconds(20));
    display.sync();
    for (std::size_t i = 0; i < parents.size(); ++i) {
      if (!display.children(parents[i]).empty())
        context.fail("editor " + std::to_string(i) + " left its window after effEditClose");
    }
    for (auto& plugin : plugins) plugin->close();
    for (HostDisplay::Window parent : parents) display.destroy(parent);
    context.figure(std::to_string(opened) + " of 8 editors open at once, closed in the order " + orderText);
  }
  checkBaseline(context, display, before);
}

// Handles that name no window, then a window whose child the system will not
// make (as when the desktop heap runs out): each open must be refused and
// leave nothing behind that stops the next, normal open.
void notAWindow(TestContext& context) {
  HostDisplay display;
  if (!needsEditor(context, display)) return;
  const Baseline before = baselineNow(display);
  {
    auto plugin = startPlugin(context, 48000, 256);
    if (!plugin) return;
    std::vector<void*> handles = HostDisplay::notWindows();
    const HostDisplay::Window gone = display.makeParent();
    display.destroy(gone);
    handles.push_back(HostDisplay::handle(gone));
    int accepted = 0;
    for (void* handle : handles) {
      if (plugin->dispatch(vst2::effEditOpen, 0, 0, handle) == 0) continue;
      ++accepted;
      plugin->dispatch(vst2::effEditClose);
    }
    const HostDisplay::Window parent = display.makeParent();
    std::string refusedText = "no window refused here";
    if (display.refuseNewWindows(true)) {
      const bool opened = plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent)) != 0;
      display.refuseNewWindows(false);
      refusedText = std::string("an open whose window the system refused: ") + (opened ? "claimed to open" : "refused");
      if (opened) {
        context.fail("effEditOpen succeeded although its window could not be made");
        plugin->dispatch(vst2::effEditClose);
      }
    }
    int normal = 0;
    std::size_t inParent = 0;
    for (int round = 0; round < 2; ++round) {
      normal += plugin->dispatch(vst2::effEditOpen, 0, 0, HostDisplay::handle(parent)) != 0;
      for (int i = 0; i < 3; ++i) plugin->dispatch(vst2::effEditIdle);
      inParent = std::max(inParent, display.children(parent).size());
      plugin->dispatch(vst2::effEditClose);
    }
    const std::size_t left = display.children(parent).size();
    display.destroy(parent);
    plugin->close();
    context.figure(std::to_string(handles.size()) + " handles that are no window: " + std::to_string(accepted) +
                   " taken; " + refusedText + "; then " + std::to_string(normal) + " of 2 normal opens, " +
                   std::to_string(inParent) + " window in the parent, " + std::to_string(left) + " left after close");
    if (accepted > 0) context.fail(std::to_string(accepted) + " opens on a handle that is no window claimed success");
    if (normal < 2 || inParent == 0) context.fail("a normal open afterwards failed");
    if (left > 0) context.fail("the editor left its window in the parent");
  }
  checkBaseline(context, display, before);
}

}  // namespace

std::vector<TestCase> editorTests() {
  const std::string family = "Editor";
  std::vector<TestCase> tests = {{family, "open and close cycles under audio", openCloseCycles}};
  const std::pair<const char*, Abuse> abuses[] = {
      {"open twice", Abuse::openTwice},
      {"close twice", Abuse::closeTwice},
      {"close without open", Abuse::closeWithoutOpen},
      {"effClose with the editor open", Abuse::effCloseWhileOpen},
      {"parent window destroyed before close", Abuse::parentDestroyedFirst},
      {"idle never called", Abuse::idleNever},
      {"idle at 1 kHz", Abuse::idleAt1kHz},
      {"idle from another thread", Abuse::idleFromAnotherThread},
  };
  for (const auto& [name, what] : abuses) {
    const Abuse kind = what;
    tests.push_back({family, name, [kind](TestContext& c) { abuse(c, kind); }});
  }
  tests.push_back({family, "eight editors closed in random order", manyEditors});
  if (!HostDisplay::notWindows().empty()) {
    tests.push_back({family, "parent that is not a window, then a normal open", notAWindow});
  }
  return tests;
}

}  // namespace validate
