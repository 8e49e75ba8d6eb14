// SPDX-License-Identifier: MIT
// The magnitude that a sine comes out with at each band's frequency, measured
// through the plug-in, against the analytic value of the band's design.
#include <cmath>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;
using testing_support::render;
using testing_support::StereoBuffer;

double measuredGainDb(vsthost::Plugin& plugin, double frequency, double rate) {
  const std::size_t frames = static_cast<std::size_t>(rate * 1.5);
  StereoBuffer in(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    in.left[n] = in.right[n] =
        static_cast<float>(0.05 * std::sin(2 * M_PI * frequency * static_cast<double>(n) / rate));
  }
  const StereoBuffer out = render(plugin, in, 1024);
  // Project the tail onto the sine and cosine over whole cycles.
  const std::size_t cycles = static_cast<std::size_t>(std::max(1.0, std::floor(0.5 * frequency)));
  const auto length = static_cast<std::size_t>(std::round(static_cast<double>(cycles) * rate / frequency));
  double s = 0, c = 0;
  for (std::size_t n = frames - length; n < frames; ++n) {
    const double phase = 2 * M_PI * frequency * static_cast<double>(n) / rate;
    s += out.left[n] * std::sin(phase);
    c += out.left[n] * std::cos(phase);
  }
  const double amplitude = 2.0 * std::sqrt(s * s + c * c) / static_cast<double>(length);
  return 20.0 * std::log10(amplitude / 0.05);
}

TEST(Response, EachBellReachesItsGainAtItsCentre) {
  const double rate = 48000.0;
  for (int band = 2; band <= 9; ++band) {
    for (float gain : {0.8f, 0.1f}) {
      auto plugin = loadVeltris();
      ASSERT_TRUE(plugin);
      plugin->setSampleRate(static_cast<float>(rate));
      plugin->setParameter(3 * (band - 1), gain);
      plugin->setParameter(3 * (band - 1) + 1, 0.8f);  // narrow, so neighbours stay out
      plugin->resume();
      const double centre = 32.0 * std::pow(656.25, static_cast<double>(static_cast<float>(band - 1) * 0.11111111f));
      EXPECT_NEAR(measuredGainDb(*plugin, centre, rate), (gain - 0.5) * 40.0, 0.1) << "band " << band;
    }
  }
}

// The lowest, narrowest bell at the rates of high-resolution sessions, where
// its poles sit closest to z = 1.
TEST(Response, ANarrowLowBellKeepsItsGainAtHighRates) {
  for (double rate : {96000.0, 192000.0, 384000.0, 768000.0}) {
    for (float gain : {0.8f, 0.2f}) {
      auto plugin = loadVeltris();
      ASSERT_TRUE(plugin);
      plugin->setSampleRate(static_cast<float>(rate));
      plugin->setParameter(3, gain);
      plugin->setParameter(4, 1.0f);  // Q 6.5
      plugin->setParameter(5, 0.0f);  // 32 Hz
      plugin->resume();
      EXPECT_NEAR(measuredGainDb(*plugin, 32.0, rate), (gain - 0.5) * 40.0, 0.1) << "at " << rate;
    }
  }
}

TEST(Response, ShelvesGiveHalfTheirGainAtTheCorner) {
  struct Case {
    int band;
    float gain;
    double frequency;
    double rate;
    double expectedDb;
  };
  const Case cases[] = {{1, 1.0f, 32.0, 44100.0, 10.0},
                        {10, 0.0f, 21000.0, 44100.0, -10.0},
                        {1, 0.0f, 32.0, 96000.0, -10.0},
                        {1, 1.0f, 8.0, 44100.0, 18.0}};
  for (const Case& c : cases) {
    auto plugin = loadVeltris();
    ASSERT_TRUE(plugin);
    plugin->setSampleRate(static_cast<float>(c.rate));
    plugin->setParameter(3 * (c.band - 1), c.gain);
    plugin->resume();
    const double measured = measuredGainDb(*plugin, c.frequency, c.rate);
    if (c.frequency < 10.0) {
      EXPECT_GT(measured, c.expectedDb) << "band " << c.band;
    } else {
      EXPECT_NEAR(measured, c.expectedDb, 0.1) << "band " << c.band << " at " << c.rate;
    }
  }
}

}  // namespace
