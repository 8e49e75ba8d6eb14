// SPDX-License-Identifier: MIT
// The orders hosts call in: the scanner's, Ardour's flush from the audio
// thread, terminate and initialize again; random sequences of calls (run
// under the sanitizers by the sanitizer builds); and processing on one
// thread while another sets values, saves and restores.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "vst3_fixture.h"

namespace vst3host {
namespace {

constexpr vst3::ParamID kGain4 = 9;

TEST(Vst3Sequences, StateTransitionsHostsMake) {
  auto instance = newInstance();
  ASSERT_NE(instance, nullptr);
  vst3::IComponent* c = instance->component;
  vst3::IAudioProcessor* p = instance->processor;
  // The scanner: off without ever having been on.
  EXPECT_EQ(p->setProcessing(0), vst3::kResultOk);
  EXPECT_EQ(c->setActive(0), vst3::kResultOk);
  ASSERT_TRUE(instance->start());
  Stereo audio(1024);
  EXPECT_EQ(instance->process(audio.at(0), audio.at(0), 1024), vst3::kResultOk);
  // The end of an export: the flush between two blocks.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p->setProcessing(0), vst3::kResultOk);
    EXPECT_EQ(c->setActive(0), vst3::kResultOk);
    EXPECT_EQ(c->setActive(1), vst3::kResultOk);
    EXPECT_EQ(p->setProcessing(1), vst3::kResultOk);
    EXPECT_EQ(instance->process(audio.at(0), audio.at(0), 1024), vst3::kResultOk);
  }
  // A new block size while suspended, then on again.
  instance->stop();
  ASSERT_TRUE(instance->start(48000, 8192));
  Stereo big(8192);
  EXPECT_EQ(instance->process(big.at(0), big.at(0), 8192), vst3::kResultOk);
  instance->stop();
  EXPECT_EQ(c->terminate(), vst3::kResultOk);
  EXPECT_EQ(c->initialize(&instance->host), vst3::kResultOk);
  EXPECT_EQ(c->initialize(&instance->host), vst3::kResultFalse);
  ASSERT_TRUE(instance->start());
  EXPECT_EQ(instance->process(audio.at(0), audio.at(0), 1024), vst3::kResultOk);
}

TEST(Vst3Sequences, RandomCallSequencesKeepItWhole) {
  std::mt19937 random(20261229);
  for (int run = 0; run < 20; ++run) {
    auto instance = newInstance(run % 4 != 0);
    ASSERT_NE(instance, nullptr);
    const Stereo source(4096, static_cast<std::uint32_t>(run));
    Stereo audio = source;
    std::string saved = instance->state();
    for (int step = 0; step < 200; ++step) {
      const auto frames = static_cast<vst3::int32>(random() % 4097);
      ParameterChanges changes;
      switch (random() % 10) {
        case 0:
          instance->component->setActive(static_cast<vst3::TBool>(random() % 2));
          break;
        case 1:
          instance->processor->setProcessing(static_cast<vst3::TBool>(random() % 2));
          break;
        case 2: {
          vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, static_cast<vst3::int32>(random() % 9000),
                                   static_cast<double>(random() % 200000)};
          instance->processor->setupProcessing(&setup);
          break;
        }
        case 3:
          for (int k = 0; k < 5; ++k) {
            changes.add(static_cast<vst3::ParamID>(random() % 50), static_cast<vst3::int32>(random() % 5000) - 100,
                        static_cast<double>(random() % 1400) / 1000.0 - 0.2);
          }
          audio = source;
          instance->process(audio.at(0), audio.at(0), frames, &changes);
          break;
        case 4:
          instance->controller->setParamNormalized(static_cast<vst3::ParamID>(random() % 50),
                                                   static_cast<double>(random() % 1000) / 999.0);
          break;
        case 5:
          saved = instance->state();
          break;
        case 6: {
          std::string damaged = saved;
          if (!damaged.empty()) damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
          instance->setState(random() % 2 == 0 ? saved : damaged);
          break;
        }
        default:
          audio = source;
          instance->process(audio.at(0), audio.at(0), frames);
          break;
      }
      // Noise at -6 dBFS through at most +224 dB of gain stays finite.
      for (float s : audio.left) ASSERT_TRUE(std::isfinite(s)) << "run " << run << " step " << step;
    }
  }
}

TEST(Vst3Sequences, ProcessingOnAnotherThreadWhileTheHostEdits) {
  auto instance = newInstance();
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(instance->start(48000, 512));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    Stereo block(512);
    while (!stop.load()) {
      ParameterChanges out;
      instance->process(block.at(0), block.at(0), 512, nullptr, &out);
    }
  });
  const std::string saved = instance->state();
  for (int i = 0; i < 2000; ++i) {
    instance->controller->setParamNormalized(kGain4, (i % 100) / 99.0);
    instance->controller->plainParamToNormalized(kGain4, 3.0);
    if (i % 100 == 0) {
      instance->state();
      instance->setState(saved);
    }
  }
  stop.store(true);
  audio.join();
}

}  // namespace
}  // namespace vst3host
