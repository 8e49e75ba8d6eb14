// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "dsp/parameter_layout.h"
#include "dsp/parameter_mapping.h"

namespace {

struct MapPair {
  const char* name;
  double (*forward)(float);
  double (*inverse)(double);
};

// Every 2^-16 of the range, and the floats on either side of 0.5, where the
// width and the output gain change formula.
std::set<float> sampleValues() {
  std::set<float> values;
  for (int k = 0; k <= 65536; ++k) values.insert(static_cast<float>(k) / 65536.0f);
  float below = 0.5f;
  float above = 0.5f;
  for (int k = 0; k < 64; ++k) {
    values.insert(below = std::nextafter(below, 0.0f));
    values.insert(above = std::nextafter(above, 1.0f));
  }
  return values;
}

TEST(ParameterMapping, EveryInverseUndoesItsMapOverTheWholeRange) {
  const MapPair maps[] = {
      {"frequency", dsp::bandFrequencyHz, dsp::bandFrequencyValue},
      {"width", dsp::bandQ, dsp::bandQValue},
      {"band gain", dsp::bandGainDb, dsp::bandGainValue},
      {"output gain", dsp::outputGainDb, dsp::outputGainValue},
  };
  // A sixth of a float step at 0.5: the inverse only has to pick the right
  // float, and a wrong constant in either direction is off by far more.
  constexpr double kTolerance = 1e-8;
  const std::set<float> values = sampleValues();
  for (const MapPair& map : maps) {
    double worst = 0.0;
    float worstAt = 0.0f;
    for (float v : values) {
      const double error = std::fabs(map.inverse(map.forward(v)) - static_cast<double>(v));
      if (!(error <= worst)) {
        worst = error;
        worstAt = v;
      }
    }
    EXPECT_LE(worst, kTolerance) << map.name << " at " << worstAt;
  }
}

TEST(ParameterLayout, EachBandIndexNamesOneBandAndRole) {
  using eq::BandRole;
  std::set<int> seen;
  for (int band = 1; band <= dsp::kBandCount; ++band) {
    for (BandRole role : {BandRole::gain, BandRole::width, BandRole::frequency}) {
      const int index = eq::bandParameter(band, role);
      eq::BandSlot slot{};
      ASSERT_TRUE(eq::bandSlotOf(index, slot)) << index;
      EXPECT_EQ(slot.band, band);
      EXPECT_EQ(slot.role, role);
      seen.insert(index);
    }
  }
  EXPECT_EQ(seen.size(), 30u);
  EXPECT_EQ(*seen.begin(), 0);
  for (long index : {-1L, 30L, 31L, 32L, 44L, 45L}) {
    eq::BandSlot slot{};
    EXPECT_FALSE(eq::bandSlotOf(index, slot)) << index;
  }
}

}  // namespace
