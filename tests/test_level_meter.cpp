// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/level_meter.h"

namespace {

LevelMeter meterAt(float peak) {
  LevelMeter meter;
  // The decay applies before the comparison, so a fresh meter takes the level as it is.
  meter.updatePeak(peak);
  return meter;
}

TEST(LevelMeter, AnchorPointsAreExact) {
  struct Case {
    float peak;
    float reading;
  };
  const Case cases[] = {{0.00006103515625f, 0.0f},
                        {0.015625f, 0.25f},
                        {0.25f, 0.5f},
                        {1.0f, 0.75f},
                        {2.0f, 1.0f},
                        {4.0f, 10.0f},
                        {100.0f, 10.0f}};
  for (const Case& c : cases) EXPECT_EQ(meterAt(c.peak).getDisplayValue(), c.reading) << c.peak;
  EXPECT_NEAR(meterAt(3.0f).getDisplayValue(), 1.317, 1e-3);
  EXPECT_NEAR(meterAt(1e-12f).getDisplayValue(), -0.35, 0.01);
}

TEST(LevelMeter, AttacksAtOnceAndDecaysOverTenThousandSamples) {
  LevelMeter meter;
  meter.updatePeak(1.0f);
  EXPECT_EQ(meter.getPeak(), 1.0f);
  for (int i = 0; i < 10000; ++i) meter.updatePeak(0.0f);
  EXPECT_NEAR(meter.getPeak(), 0.368, 1e-3);
}

TEST(LevelMeter, ComparesMagnitudes) {
  LevelMeter meter;
  meter.updatePeak(0.4f);
  meter.updatePeak(-0.5f);
  EXPECT_EQ(meter.getPeak(), 0.5f);
  meter.updatePeak(-0.1f);
  EXPECT_FLOAT_EQ(meter.getPeak(), 0.5f * 0.9999f);
}

TEST(LevelMeter, RecoversFromANonFinitePeak) {
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    LevelMeter meter;
    meter.updatePeak(bad);
    meter.recoverIfNotFinite();
    meter.updatePeak(0.25f);
    EXPECT_EQ(meter.getDisplayValue(), 0.5f);
  }
}

}  // namespace
