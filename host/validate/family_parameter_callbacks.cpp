// SPDX-License-Identifier: MIT
// Hosts that answer the plug-in's automation by calling straight back into
// it, or that hand each of its calls to another thread and wait: both are
// common, and a plug-in holding a lock across its host calls deadlocks.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/lib/library_loader.h"
#include "host/validate/audio_support.h"
#include "host/validate/host_display.h"

namespace validate {
namespace {

enum class Answering { reentrant, otherThread };

// One plug-in per process here, so the callback's state can be global.
std::atomic<vst2::AEffect*> gEffect{nullptr};
Answering gMode = Answering::reentrant;
std::atomic<long> gAutomations{0};
thread_local int tDepth = 0;

vst2::intptr plainAnswer(vst2::int32 opcode) {
  switch (opcode) {
    case vst2::audioMasterVersion:
      return 2400;
    case vst2::audioMasterGetSampleRate:
      return 48000;
    case vst2::audioMasterGetBlockSize:
      return 256;
    case vst2::audioMasterAutomate:
    case vst2::audioMasterBeginEdit:
    case vst2::audioMasterEndEdit:
      return 1;
    default:
      return 0;
  }
}

void touchBack(vst2::int32 index, float value) {
  vst2::AEffect* effect = gEffect.load();
  if (!effect || tDepth > 0) return;
  ++tDepth;
  if (effect->setParameter) effect->setParameter(effect, index, value);
  if (effect->getParameter) (void)effect->getParameter(effect, index);
  char text[64] = {};
  if (effect->dispatcher) effect->dispatcher(effect, vst2::effGetParamDisplay, index, 0, text, 0);
  --tDepth;
}

// The host's own thread that answers every call, as hosts that marshal
// plug-in requests to their user-interface thread do.
class Answerer {
 public:
  vst2::intptr ask(vst2::int32 opcode, vst2::int32 index, float opt) {
    std::unique_lock<std::mutex> lock(mutex_);
    request_ = {opcode, index, opt, true};
    ready_.notify_all();
    answered_.wait(lock, [this] { return !request_.pending; });
    return answer_;
  }
  void serve(std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop.load()) {
      ready_.wait_for(lock, std::chrono::milliseconds(5), [this] { return request_.pending; });
      if (!request_.pending) continue;
      const Request request = request_;
      lock.unlock();
      if (request.opcode == vst2::audioMasterAutomate) touchBack(request.index, request.opt);
      const vst2::intptr answer = plainAnswer(request.opcode);
      lock.lock();
      answer_ = answer;
      request_.pending = false;
      answered_.notify_all();
    }
  }

 private:
  struct Request {
    vst2::int32 opcode = 0, index = 0;
    float opt = 0;
    bool pending = false;
  };
  std::mutex mutex_;
  std::condition_variable ready_, answered_;
  Request request_;
  vst2::intptr answer_ = 0;
};

Answerer* gAnswerer = nullptr;
std::thread::id gServiceThread;

vst2::intptr callback(vst2::AEffect*, vst2::int32 opcode, vst2::int32 index, vst2::intptr, void*, float opt) {
  if (opcode == vst2::audioMasterAutomate) gAutomations.fetch_add(1);
  // During the entry no thread exists yet to answer, and the service thread
  // answers its own calls itself.
  if (gMode == Answering::otherThread && gAnswerer && gEffect.load() && std::this_thread::get_id() != gServiceThread) {
    return gAnswerer->ask(opcode, index, opt);
  }
  if (opcode == vst2::audioMasterAutomate) touchBack(index, opt);
  return plainAnswer(opcode);
}

void driveCallbacks(TestContext& context, Answering mode) {
  clearFlushToZero();
  gMode = mode;
  std::string why;
  void* library = vsthost::openLibrary(context.plugin(), why);
  if (!library) return context.fail("cannot load: " + why);
  void* symbol = vsthost::librarySymbol(library, "VSTPluginMain");
  if (!symbol) symbol = vsthost::librarySymbol(library, "main");
  if (!symbol) return context.fail("no entry point");
  vst2::EntryProc entry = nullptr;
  std::memcpy(&entry, &symbol, sizeof entry);
  vst2::AEffect* effect = entry(callback);
  if (!effect) return context.fail("the entry returned no effect");
  Answerer answerer;
  std::atomic<bool> stop{false};
  std::thread service;
  if (mode == Answering::otherThread) {
    gAnswerer = &answerer;
    service = std::thread([&] { answerer.serve(stop); });
    gServiceThread = service.get_id();
  }
  gEffect.store(effect);
  std::atomic<int> stage{0};
  HostDisplay display;
  bool editorOpened = false;
  // Everything the plug-in is asked runs here, so that a deadlock shows as a
  // stage that never advances.
  std::thread host([&] {
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, 256, nullptr, 0);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0);
    ++stage;
    HostDisplay::Window parent = 0;
    if (display.available() && (effect->flags & vst2::flags::kHasEditor)) {
      parent = display.makeParent();
      editorOpened = effect->dispatcher(effect, vst2::effEditOpen, 0, 0, HostDisplay::handle(parent), 0) != 0;
    }
    Channels in(effect->numInputs, 256), out(effect->numOutputs, 256);
    for (int round = 0; round < 40; ++round) {
      if (editorOpened) {
        // Drags over the value boxes; a click on the left end would open a
        // menu, whose modal loop waits for a person.
        for (HostDisplay::Window child : display.children(parent)) display.drag(child, 70 + (round * 23) % 180, 15, 12);
        for (int i = 0; i < 4; ++i) effect->dispatcher(effect, vst2::effEditIdle, 0, 0, nullptr, 0);
      }
      for (int p = 0; p < effect->numParams; ++p) effect->setParameter(effect, p, static_cast<float>(round % 10) / 9.f);
      effect->processReplacing(effect, in.pointers(), out.pointers(), 256);
      ++stage;
    }
    if (editorOpened) effect->dispatcher(effect, vst2::effEditClose, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0);
    ++stage;
    display.destroy(parent);
  });
  int seen = -1;
  auto lastChange = std::chrono::steady_clock::now();
  while (stage.load() < 42) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stage.load() != seen) {
      seen = stage.load();
      lastChange = std::chrono::steady_clock::now();
      context.progress();
    } else if (std::chrono::steady_clock::now() - lastChange > std::chrono::seconds(2)) {
      context.fail("deadlock: no progress for 2 s at stage " + std::to_string(seen) + " after " +
                   std::to_string(gAutomations.load()) + " automation calls");
      // The stuck threads cannot be joined; leaving is the only way out.
      std::_Exit(1);
    }
  }
  host.join();
  gEffect.store(nullptr);
  stop.store(true);
  if (service.joinable()) service.join();
  gAnswerer = nullptr;
  effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0);
  vsthost::closeLibrary(library);
  const long automations = gAutomations.load();
  context.figure(std::to_string(automations) + " automation calls answered" +
                 (mode == Answering::reentrant ? " by calling back in" : " from another thread") +
                 (editorOpened ? " (editor driven with mouse drags)" : " (no editor to drive)") + "; no deadlock");
}

}  // namespace

std::vector<TestCase> parameterCallbackTests() {
  const std::string family = "Parameters";
  return {
      {family, "host calling back from inside automation",
       [](TestContext& c) { driveCallbacks(c, Answering::reentrant); }},
      {family, "host answering from another thread", [](TestContext& c) { driveCallbacks(c, Answering::otherThread); }},
  };
}

}  // namespace validate
