// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "dsp/band_design.h"
#include "dsp/coefficient_table.h"

namespace {

using dsp::BandShape;

TEST(ParameterMapping, MatchesTheDocumentedAnchors) {
  EXPECT_NEAR(dsp::bandQ(0.0f), 0.1, 1e-6);
  EXPECT_NEAR(dsp::bandQ(0.5f), 0.5, 1e-6);
  EXPECT_NEAR(dsp::bandQ(std::nextafter(0.5f, 0.0f)), 0.5, 1e-6);
  EXPECT_NEAR(dsp::bandQ(0.75f), 2.125, 1e-6);
  EXPECT_NEAR(dsp::bandQ(1.0f), 6.5, 1e-6);
  EXPECT_NEAR(dsp::bandFrequencyHz(0.0f), 32.0, 1e-9);
  EXPECT_NEAR(dsp::bandFrequencyHz(1.0f), 21000.0, 1e-6);
  EXPECT_NEAR(dsp::bandGainDb(0.0f), -20.0, 1e-9);
  EXPECT_NEAR(dsp::bandGainDb(1.0f), 20.0, 1e-9);
  EXPECT_NEAR(dsp::outputGainDb(0.0f), -80.0, 1e-6);
  EXPECT_NEAR(dsp::outputGainDb(0.25f), -20.0, 1e-6);
  EXPECT_NEAR(dsp::outputGainDb(0.75f), 12.0, 1e-5);
  EXPECT_NEAR(dsp::outputGainDb(1.0f), 24.0, 1e-5);
  EXPECT_FLOAT_EQ(dsp::outputGainTarget(0.5f), 1.0f);
  EXPECT_NEAR(dsp::outputGainTarget(1.0f), std::pow(10.0, 1.2), 1e-4);
}

TEST(ParameterMapping, DefaultBandFrequencies) {
  const double expected[] = {32, 65.8, 135.3, 278.1, 571.7, 1175.4, 2416.6, 4968.3, 10214.4, 21000};
  for (int k = 1; k <= 10; ++k) {
    const float value = static_cast<float>(k - 1) * 0.11111111f;
    EXPECT_NEAR(dsp::bandFrequencyHz(value), expected[k - 1], 0.06) << "band " << k;
  }
}

TEST(ParameterMapping, ClampsOutsideValues) {
  EXPECT_EQ(dsp::clampUnit(-3.0f), 0.0f);
  EXPECT_EQ(dsp::clampUnit(7.0f), 1.0f);
  EXPECT_EQ(dsp::clampUnit(std::nanf("")), 0.0f);
  EXPECT_EQ(dsp::clampUnit(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(dsp::clampUnit(0.25f), 0.25f);
}

TEST(BandDesign, WorkedPeakingExample) {
  const auto c = dsp::designBandFromParameters(5, 1.0f, 0.5f, 4.0f / 9.0f, 44100.0);
  EXPECT_NEAR(c.b0, 1.225762, 2e-6);
  EXPECT_NEAR(c.b1, -1.943366, 2e-6);
  EXPECT_NEAR(c.b2, 0.724068, 2e-6);
  EXPECT_NEAR(c.a1, -1.943366, 2e-6);
  EXPECT_NEAR(c.a2, 0.949831, 2e-6);
  const double f = dsp::bandFrequencyHz(4.0f / 9.0f);
  EXPECT_NEAR(dsp::magnitudeDb(c, f, 44100.0), 20.0, 0.01);
  EXPECT_NEAR(dsp::magnitudeDb(c, 0.0, 44100.0), 0.0, 0.01);
  EXPECT_NEAR(dsp::magnitudeDb(c, 22050.0, 44100.0), 0.0, 0.01);
}

TEST(BandDesign, ShelvesReachTheirGainAtTheEdgesAndHalfAtTheCorner) {
  struct Case {
    int band;
    float gain;
    float frequency;
    double edgeHz;
    double edgeDb;
    double cornerDb;
  };
  const Case cases[] = {{1, 1.0f, 0.0f, 0.0, 20.0, 10.0},
                        {10, 0.0f, 1.0f, 22050.0, -20.0, -10.0},
                        {1, 0.0f, 0.5f, 0.0, -20.0, -10.0},
                        {10, 1.0f, 0.7f, 22050.0, 20.0, 10.0}};
  for (const Case& c : cases) {
    const auto coefficients = dsp::designBandFromParameters(c.band, c.gain, 0.5f, c.frequency, 44100.0);
    EXPECT_NEAR(dsp::magnitudeDb(coefficients, c.edgeHz, 44100.0), c.edgeDb, 0.01) << "band " << c.band;
    EXPECT_NEAR(dsp::magnitudeDb(coefficients, dsp::bandFrequencyHz(c.frequency), 44100.0), c.cornerDb, 0.05)
        << "band " << c.band;
  }
}

TEST(BandDesign, UnityGainMakesEveryBandAnIdentity) {
  dsp::BandValues values{};
  for (int k = 1; k <= 10; ++k) {
    values.gain[k] = 0.5f;
    values.width[k] = static_cast<float>(k) / 10.0f;
    values.frequency[k] = static_cast<float>(k - 1) / 9.0f;
  }
  dsp::CoefficientTable table{};
  dsp::designTable(values, 48000.0f, table);
  for (int k = 1; k <= 10; ++k) {
    // Exactly: the kernels' corrections from the identity are then 0, and
    // a flat band passes its input bit for bit.
    EXPECT_EQ(table.b0[k], 1.0) << k;
    EXPECT_EQ(table.b1[k], table.a1[k]) << k;
    EXPECT_EQ(table.b2[k], table.a2[k]) << k;
    EXPECT_EQ(table.form[k].e0[0], 0.0) << k;
    EXPECT_EQ(table.form[k].e1[0], 0.0) << k;
    EXPECT_EQ(table.form[k].e2[0], 0.0) << k;
  }
  EXPECT_FLOAT_EQ(table.invSampleRate, 1.0f / 48000.0f);
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// What each form of a bell reads from the table: the kernels' bell form na1,
// na2 and e0 (its e1 is 0 and its e2 is -e0), the shelf form that the rows
// holding a shelf run on bells 5 and 6 all five, retune() a1, a2 and the
// three corrections. They must be one filter bit for bit, or bells 5 and 6
// and every retune run a filter slightly off the one the other bells run.
TEST(CoefficientTable, EveryFormOfABellReadsTheSameFilter) {
  std::mt19937 random(29);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int bells = 0;
  int roundedApart = 0;  // bells whose b2 - a2 is not -e0 exactly
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f, 768000.0f}) {
    for (int trial = 0; trial < 40; ++trial) {
      dsp::BandValues values{};
      for (int k = 1; k <= dsp::kBandCount; ++k) {
        values.gain[k] = trial == 0 ? 0.5f : unit(random);
        values.width[k] = unit(random);
        values.frequency[k] = unit(random);
      }
      dsp::CoefficientTable table{};
      dsp::designTable(values, rate, table);
      for (int k = 1; k <= dsp::kBandCount; ++k) {
        if (dsp::shapeOfBand(k) != BandShape::Peaking) continue;
        const dsp::CoefficientTable::SectionForm& f = table.form[k];
        ++bells;
        roundedApart += table.b2[k] - table.a2[k] != -f.e0[0];
        for (int c = 0; c < 2; ++c) {
          SCOPED_TRACE("band " + std::to_string(k) + " at " + std::to_string(rate) + " Hz, channel " +
                       std::to_string(c));
          EXPECT_TRUE(sameBits(f.e0[c], table.b0[k] - 1.0));
          EXPECT_TRUE(sameBits(f.e1[c], 0.0));
          EXPECT_TRUE(sameBits(f.e2[c], f.e0[c] == 0.0 ? 0.0 : -f.e0[c]));
          EXPECT_TRUE(sameBits(f.na1[c], -table.a1[k]));
          EXPECT_TRUE(sameBits(f.na2[c], -table.a2[k]));
        }
      }
    }
  }
  // The design alone would leave most bells' e2 a few bits off.
  EXPECT_GT(roundedApart, bells / 2);
}

// Poles of 1 + a1 z^-1 + a2 z^-2 lie inside the unit circle exactly when
// |a2| < 1 and |a1| < 1 + a2.
bool stable(const dsp::BiquadCoefficients& c) { return std::fabs(c.a2) < 1.0f && std::fabs(c.a1) < 1.0f + c.a2; }

TEST(BandDesign, EveryBandStaysStableAtEveryRateAndExtreme) {
  const double rates[] = {8000, 11025, 22050, 32000, 42000, 44100, 48000, 96000, 192000, 1234.5678};
  const float extremes[] = {0.0f, 0.5f, 1.0f, -5.0f, 5.0f, std::nanf("")};
  for (double rate : rates) {
    for (int band : {1, 5, 10}) {
      for (float gain : extremes) {
        for (float width : extremes) {
          for (float frequency : extremes) {
            const auto c = dsp::designBandFromParameters(band, gain, width, frequency, rate);
            ASSERT_TRUE(stable(c) && std::isfinite(c.b0) && std::isfinite(c.b1) && std::isfinite(c.b2))
                << "rate " << rate << " band " << band << " gain " << gain << " width " << width << " frequency "
                << frequency;
          }
        }
      }
    }
  }
}

TEST(BandDesign, FrequencyIsLimitedBelowNyquistOnlyWhereNeeded) {
  // At 44.1 kHz the top of the range stays where it is.
  const auto at44 = dsp::designBandFromParameters(5, 1.0f, 0.5f, 1.0f, 44100.0);
  EXPECT_NEAR(dsp::magnitudeDb(at44, 21000.0, 44100.0), 20.0, 0.01);
  // At 32 kHz the band sits at 0.49 of the rate and keeps its full gain there.
  const auto at32 = dsp::designBandFromParameters(5, 1.0f, 0.5f, 1.0f, 32000.0);
  EXPECT_NEAR(dsp::magnitudeDb(at32, 0.49 * 32000.0, 32000.0), 20.0, 0.01);
}

}  // namespace
