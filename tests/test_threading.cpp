// SPDX-License-Identifier: MIT
// A host's threads at once: audio, automation, a user interface reading the
// parameters back, and the host's own thread selecting and naming the program.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;
using testing_support::noise;
using testing_support::StereoBuffer;

TEST(Threading, EveryHostThreadAtOnceKeepsTheOutputFinite) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  plugin->setSampleRate(48000.0f);
  plugin->setBlockSize(256);
  plugin->resume();

  std::atomic<bool> stop{false};
  std::atomic<long> nonFinite{0};
  std::atomic<long> blocks{0};
  vst2::AEffect* effect = plugin->effect();

  std::thread audio([&] {
    StereoBuffer in = noise(256, 0.8f);
    StereoBuffer out(256);
    while (!stop.load()) {
      effect->processReplacing(effect, in.channels(), out.channels(), 256);
      for (std::size_t i = 0; i < 256; ++i) {
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) ++nonFinite;
      }
      ++blocks;
    }
  });
  std::thread automation([&] {
    unsigned step = 0;
    while (!stop.load()) {
      for (int i = 0; i < 45; ++i) {
        effect->setParameter(effect, i, static_cast<float>((step * 31 + static_cast<unsigned>(i) * 17) % 101) / 100.0f);
      }
      ++step;
    }
  });
  std::thread reader([&] {
    char text[64];
    float sum = 0.0f;
    while (!stop.load()) {
      for (int i = 0; i < 45; ++i) {
        sum += effect->getParameter(effect, i);
        effect->dispatcher(effect, vst2::effGetParamDisplay, i, 0, text, 0.0f);
      }
    }
    EXPECT_TRUE(std::isfinite(sum));
  });
  std::thread hostThread([&] {
    char name[32];
    int n = 0;
    while (!stop.load()) {
      effect->dispatcher(effect, vst2::effSetProgram, 0, 0, nullptr, 0.0f);
      std::snprintf(name, sizeof name, "Take %d", n++ % 1000);
      effect->dispatcher(effect, vst2::effSetProgramName, 0, 0, name, 0.0f);
      std::this_thread::yield();
    }
  });

  // Long enough for several refreshes and many program changes mid-block.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3) || blocks.load() < 200) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  for (auto* t : {&audio, &automation, &reader, &hostThread}) t->join();
  EXPECT_EQ(nonFinite.load(), 0);
  EXPECT_GE(blocks.load(), 200);
}

}  // namespace
