// SPDX-License-Identifier: MIT
#include <cmath>
#include <limits>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;
using testing_support::noise;
using testing_support::render;
using testing_support::StereoBuffer;

std::unique_ptr<vsthost::Plugin> resumedAt(float rate) {
  auto plugin = loadVeltris();
  if (plugin) {
    plugin->setSampleRate(rate);
    plugin->setBlockSize(512);
    plugin->resume();
  }
  return plugin;
}

// First frame at which the two renders differ, or -1.
long firstDifference(const StereoBuffer& a, const StereoBuffer& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a.left[i] != b.left[i] || a.right[i] != b.right[i]) return static_cast<long>(i);
  }
  return -1;
}

bool allFinite(const StereoBuffer& buffer, std::size_t from = 0) {
  for (std::size_t i = from; i < buffer.size(); ++i) {
    if (!std::isfinite(buffer.left[i]) || !std::isfinite(buffer.right[i])) return false;
  }
  return true;
}

TEST(Processing, DefaultsPassTheSignalThrough) {
  auto plugin = resumedAt(44100.0f);
  ASSERT_TRUE(plugin);
  const StereoBuffer in = noise(4096);
  const StereoBuffer out = render(*plugin, in, 512);
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A flat band's input and feedback products cancel exactly, so nothing
    // is left for the low bands' poles near z = 1 to amplify.
    ASSERT_EQ(out.left[i], in.left[i] + 1e-12f) << i;
    ASSERT_EQ(out.right[i], in.right[i] + 1e-12f) << i;
  }
}

// A band change waits for the refresh on the 10000th sample after resume:
// with blocks of 512, index 271 of the twentieth block. Empty and negative
// calls in between do not move it.
TEST(Processing, BandChangesWaitForTheRefresh) {
  for (bool emptyCalls : {false, true}) {
    auto reference = resumedAt(44100.0f);
    auto changed = resumedAt(44100.0f);
    ASSERT_TRUE(reference && changed);
    changed->setParameter(12, 1.0f);
    const StereoBuffer in = noise(20 * 512);
    StereoBuffer out(in.size());
    for (int block = 0; block < 20; ++block) {
      float* i[2] = {const_cast<float*>(in.left.data()) + block * 512,
                     const_cast<float*>(in.right.data()) + block * 512};
      float* o[2] = {out.left.data() + block * 512, out.right.data() + block * 512};
      if (emptyCalls) {
        changed->processReplacing(i, o, 0);
        changed->processReplacing(i, o, -5);
      }
      EXPECT_EQ(changed->getParameter(31), 0.0f) << "no reading before the refresh, block " << block;
      changed->processReplacing(i, o, 512);
    }
    EXPECT_NE(changed->getParameter(31), 0.0f) << "the refresh publishes the meter";
    EXPECT_EQ(firstDifference(render(*reference, in, 512), out), 19 * 512 + 271);
  }
}

TEST(Processing, AProgramChangeActsFromTheNextSample) {
  auto viaProgram = resumedAt(48000.0f);
  auto beforeResume = loadVeltris();
  ASSERT_TRUE(viaProgram && beforeResume);
  beforeResume->setSampleRate(48000.0f);
  beforeResume->setParameter(12, 1.0f);
  beforeResume->resume();
  viaProgram->setParameter(12, 1.0f);
  viaProgram->dispatch(vst2::effSetProgram, 0, 0);
  const StereoBuffer in = noise(3000);
  EXPECT_EQ(firstDifference(render(*viaProgram, in, 256), render(*beforeResume, in, 256)), -1);
}

TEST(Processing, OutputGainGlidesFromTheRefreshOn) {
  auto plugin = resumedAt(48000.0f);
  ASSERT_TRUE(plugin);
  plugin->setParameter(32, 1.0f);
  const std::size_t frames = 10000 + 4 * 2000;
  StereoBuffer in(frames, 0.01f);
  const StereoBuffer out = render(*plugin, in, 333);
  const float target = std::pow(10.0f, 1.2f);
  float gain = 1.0f;
  for (std::size_t n = 0; n < frames; ++n) {
    if (n >= 9999) gain = gain + (target - gain) * (1.0f / 48000.0f) * 24.0f;
    const float expected = (0.01f + 1e-12f) * gain;
    ASSERT_NEAR(out.left[n], expected, 1e-4f * expected) << n;
  }
  // One time constant (1/24 s) after the refresh, 63 % of the step is covered.
  EXPECT_NEAR(out.left[9999 + 2000] / 0.01f, 1.0f + (target - 1.0f) * (1.0f - std::exp(-1.0f)), 0.01f);
}

TEST(Processing, AccumulatingAddsToWhatTheOutputHolds) {
  auto replacing = resumedAt(48000.0f);
  auto accumulating = resumedAt(48000.0f);
  ASSERT_TRUE(replacing && accumulating);
  for (auto* p : {replacing.get(), accumulating.get()}) {
    p->setParameter(9, 0.9f);
    p->resume();
  }
  StereoBuffer in = noise(1500);
  StereoBuffer existing = noise(1500, 0.3f, 9);
  StereoBuffer out = existing;
  accumulating->process(in.channels(), out.channels(), 1500);
  const StereoBuffer replaced = render(*replacing, in, 1500);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out.left[i], existing.left[i] + replaced.left[i]) << i;
    ASSERT_EQ(out.right[i], existing.right[i] + replaced.right[i]) << i;
  }
  EXPECT_EQ(accumulating->getParameter(31), replacing->getParameter(31));
}

TEST(Processing, InPlaceMatchesSeparateBuffers) {
  auto separate = resumedAt(48000.0f);
  auto inPlace = resumedAt(48000.0f);
  ASSERT_TRUE(separate && inPlace);
  for (auto* p : {separate.get(), inPlace.get()}) {
    p->setParameter(3, 0.1f);
    p->setParameter(27, 0.95f);
    p->resume();
  }
  StereoBuffer signal = noise(2048);
  const StereoBuffer expected = render(*separate, signal, 2048);
  inPlace->processReplacing(signal.channels(), signal.channels(), 2048);
  EXPECT_EQ(firstDifference(signal, expected), -1);
}

TEST(Processing, ANonFiniteBlockIsTheOnlyOneLost) {
  const float poison[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (float bad : poison) {
    auto plugin = resumedAt(48000.0f);
    ASSERT_TRUE(plugin);
    plugin->setParameter(12, 0.9f);
    plugin->resume();
    render(*plugin, noise(1000), 500);
    StereoBuffer spoiled = noise(512);
    spoiled.left[100] = bad;
    render(*plugin, spoiled, 512);
    const StereoBuffer after = render(*plugin, noise(30000, 0.25f, 5), 512);
    EXPECT_TRUE(allFinite(after)) << bad;
    // The meter follows the signal again: a clean instance reads the same.
    auto clean = resumedAt(48000.0f);
    clean->setParameter(12, 0.9f);
    clean->resume();
    render(*clean, noise(1512 + 30000, 0.25f, 5), 512);
    EXPECT_NEAR(plugin->getParameter(31), clean->getParameter(31), 0.05f) << bad;
    EXPECT_LT(plugin->getParameter(31), 1.0f) << bad;
  }
}

TEST(Processing, UnusableSampleRatesKeepTheLastValidOne) {
  auto reference = resumedAt(32000.0f);
  ASSERT_TRUE(reference);
  reference->setParameter(15, 1.0f);
  reference->resume();
  const StereoBuffer expected = render(*reference, noise(4000), 512);
  // 2 and 23 Hz: the output gain's glide would overshoot there, and at 2 Hz
  // grow into infinities.
  for (float rate :
       {0.0f, -48000.0f, std::nanf(""), std::numeric_limits<float>::infinity(), 1e-40f, 0.5f, 2.0f, 23.0f}) {
    auto plugin = resumedAt(32000.0f);
    plugin->setParameter(15, 1.0f);
    plugin->suspend();
    plugin->setSampleRate(rate);
    plugin->resume();
    EXPECT_EQ(firstDifference(render(*plugin, noise(4000), 512), expected), -1) << rate;
  }
}

TEST(Processing, OutOfRangeValuesActAsTheNearestEndOfTheRange) {
  auto clamped = resumedAt(48000.0f);
  auto wild = resumedAt(48000.0f);
  ASSERT_TRUE(clamped && wild);
  const float wildValues[] = {5.0f, -1.0f, std::nanf(""), 7.0f};
  const float clampedValues[] = {1.0f, 0.0f, 0.0f, 1.0f};
  const int indices[] = {12, 13, 14, 32};
  for (int i = 0; i < 4; ++i) {
    wild->setParameter(indices[i], wildValues[i]);
    clamped->setParameter(indices[i], clampedValues[i]);
  }
  wild->resume();
  clamped->resume();
  const StereoBuffer in = noise(25000);
  EXPECT_EQ(firstDifference(render(*wild, in, 1024), render(*clamped, in, 1024)), -1);
}

// Ten bands of +20 dB at one frequency make a large but fixed gain; what must
// not happen is growth over time, as an unstable section would show.
TEST(Processing, StaysStableAtLowRatesWithEveryBandAtTheTop) {
  for (float rate : {8000.0f, 22050.0f, 42000.0f}) {
    auto plugin = resumedAt(rate);
    ASSERT_TRUE(plugin);
    for (int k = 0; k < 10; ++k) {
      plugin->setParameter(3 * k, 1.0f);
      plugin->setParameter(3 * k + 1, 1.0f);
      plugin->setParameter(3 * k + 2, 1.0f);
    }
    plugin->resume();
    const std::size_t second = static_cast<std::size_t>(rate);
    const StereoBuffer out = render(*plugin, noise(3 * second, 0.5f), 512);
    auto peakOf = [&](std::size_t from) {
      float peak = 0.0f;
      for (std::size_t i = from; i < from + second; ++i) peak = std::max(peak, std::fabs(out.left[i]));
      return peak;
    };
    EXPECT_TRUE(allFinite(out)) << rate;
    EXPECT_LT(peakOf(2 * second), 2.0f * peakOf(second)) << rate;
  }
}

}  // namespace
