// Editor: everything a host does to the editor window, in the orders hosts
// really do it, with audio and automation running underneath.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "host/validate/audio_support.h"
#include "host/validate/process_stats.h"
#include "host/validate/x_host.h"

namespace validate {
namespace {

using Milliseconds = std::chrono::milliseconds;

struct Baseline {
  int threads, sockets, topLevels;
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
      nonFinite_ = processor.scan().nonFinite;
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

bool needsEditor(TestContext& context, XHost& display) {
  if (!display.available()) {
    context.skip("no X display");
    return false;
  }
  auto probe = openPlugin(context, 48000, 256);
  if (!probe) return false;
  if (!(probe->effect()->flags & vst2::flags::kHasEditor)) {
    context.skip("the plug-in has no editor");
    return false;
  }
  return true;
}

void checkBaseline(TestContext& context, XHost& display, const Baseline& before) {
  display.sync();
  const int threads = threadCount() - before.threads, sockets = socketCount() - before.sockets;
  const int windows = display.topLevelCount() - before.topLevels;
  context.figure("afterwards threads +" + std::to_string(threads) + ", X connections +" + std::to_string(sockets) +
                 ", windows +" + std::to_string(windows));
  if (threads > 0) context.fail(std::to_string(threads) + " threads left behind");
  if (sockets > 0) context.fail(std::to_string(sockets) + " X connections left behind");
  if (windows > 0) context.fail(std::to_string(windows) + " windows left behind");
}

Baseline baselineNow(XHost& display) { return {threadCount(), socketCount(), display.topLevelCount()}; }

void openCloseCycles(TestContext& context) {
  XHost display;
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
    const xcb_window_t parent = display.makeParent();
    long opened = 0;
    for (long cycle = 0; cycle < cycles; ++cycle) {
      opened += plugin->dispatch(vst2::effEditOpen, 0, 0, XHost::handle(parent)) != 0;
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

enum class Abuse { openTwice, closeTwice, closeWithoutOpen, effCloseWhileOpen, parentDestroyedFirst,
                   idleNever, idleAt1kHz, idleFromAnotherThread };

void abuse(TestContext& context, Abuse what) {
  XHost display;
  if (!needsEditor(context, display)) return;
  const Baseline before = baselineNow(display);
  xcb_window_t parent = display.makeParent();
  {
    auto plugin = startPlugin(context, 48000, 256);
    if (!plugin) return;
    Background background(*plugin);
    const auto open = [&] { return plugin->dispatch(vst2::effEditOpen, 0, 0, XHost::handle(parent)); };
    const auto idle = [&](int times, int gapMs) {
      for (int i = 0; i < times; ++i) {
        plugin->dispatch(vst2::effEditIdle);
        if (gapMs > 0) std::this_thread::sleep_for(Milliseconds(gapMs));
      }
    };
    bool closed = false;
    switch (what) {
      case Abuse::openTwice: open(); idle(3, 1); open(); idle(3, 1); break;
      case Abuse::closeTwice: open(); idle(3, 1); plugin->dispatch(vst2::effEditClose); break;
      case Abuse::closeWithoutOpen: break;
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
      case Abuse::idleNever: open(); std::this_thread::sleep_for(Milliseconds(50)); break;
      case Abuse::idleAt1kHz: open(); idle(context.quick() ? 300 : 1000, 1); break;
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
  XHost display;
  if (!needsEditor(context, display)) return;
  context.usesSeed();
  std::mt19937 random(context.seed());
  const Baseline before = baselineNow(display);
  {
    std::vector<std::unique_ptr<vsthost::Plugin>> plugins;
    std::vector<xcb_window_t> parents;
    int opened = 0;
    for (int i = 0; i < 8; ++i) {
      plugins.push_back(startPlugin(context, 48000, 256));
      if (!plugins.back()) return;
      parents.push_back(display.makeParent());
      opened += plugins.back()->dispatch(vst2::effEditOpen, 0, 0, XHost::handle(parents.back())) != 0;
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
      if (!display.children(parents[i]).empty()) context.fail("editor " + std::to_string(i) + " left its window after effEditClose");
    }
    for (auto& plugin : plugins) plugin->close();
    for (xcb_window_t parent : parents) display.destroy(parent);
    context.figure(std::to_string(opened) + " of 8 editors open at once, closed in the order " + orderText);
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
  return tests;
}

}  // namespace validate
