// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/cascade.h"

namespace {

dsp::CoefficientTable boostedTable(float sampleRate) {
  dsp::BandValues values{};
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    values.gain[k] = k % 2 != 0 ? 0.8f : 0.3f;
    values.width[k] = 0.6f;
    values.frequency[k] = static_cast<float>(k - 1) / 9.0f;
  }
  dsp::CoefficientTable table{};
  dsp::designTable(values, sampleRate, table);
  return table;
}

// The effect clears the state after a block whose newest state is not
// finite. One processed sample must carry a NaN or an infinity from any
// value of the state into the two that the check reads.
TEST(CascadeState, ANonFiniteValueAnywhereReachesTheNewestStateInOneSample) {
  const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  const dsp::CoefficientTable boosted = boostedTable(48000.0f);
  dsp::BandValues flatValues{};
  for (int k = 1; k <= dsp::kBandCount; ++k) flatValues.gain[k] = 0.5f;
  const dsp::CoefficientTable flat = [&] {
    dsp::CoefficientTable t{};
    dsp::designTable(flatValues, 48000.0f, t);
    return t;
  }();

  dsp::CascadeState state{};
  state.clear();
  EXPECT_TRUE(state.lastBandFinite());
  state.w1[3][0] = std::numeric_limits<double>::max();
  state.w2[10][1] = -std::numeric_limits<double>::max();
  EXPECT_TRUE(state.lastBandFinite()) << "large finite values are not faults";

  float inL[1] = {0.25f}, inR[1] = {-0.25f}, outL[1], outR[1];
  float* in[2] = {inL, inR};
  float* out[2] = {outL, outR};
  for (const dsp::CoefficientTable* table : {&boosted, &flat}) {
    for (double value : bad) {
      for (int band = 1; band <= dsp::kBandCount; ++band) {
        for (int c = 0; c < 2; ++c) {
          for (int which = 0; which < 2; ++which) {
            dsp::CascadeState probe{};
            probe.clear();
            (which == 0 ? probe.w1 : probe.w2)[band][c] = value;
            dsp::GainState gain{1.0f, 1.0f};
            LevelMeter meter;
            dsp::runCascade(*table, probe, gain, meter, {in, out}, 0, 1, true);
            EXPECT_FALSE(probe.lastBandFinite())
                << (table == &flat ? "flat" : "boosted") << " band " << band << " channel " << c << " w" << which + 1;
          }
        }
      }
    }
  }
}

// Guard words on both sides of every buffer catch writes outside the stretch.
struct GuardedChannel {
  static constexpr float kGuard = 1234.5f;
  static constexpr std::size_t kPad = 8;
  explicit GuardedChannel(std::size_t frames) : storage(frames + 2 * kPad, kGuard) {}
  float* data() { return storage.data() + kPad; }
  bool guardsIntact(std::size_t frames) const {
    for (std::size_t i = 0; i < kPad; ++i) {
      if (storage[i] != kGuard || storage[kPad + frames + i] != kGuard) return false;
    }
    return true;
  }
  std::vector<float> storage;
};

TEST(Cascade, StretchesCarryStateExactlyAcrossAnySplit) {
  const dsp::CoefficientTable table = boostedTable(48000.0f);
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31, 64, 511};
  for (std::size_t length : lengths) {
    const std::size_t total = 3 * length + 5;
    std::vector<float> inL(total), inR(total);
    for (std::size_t i = 0; i < total; ++i) {
      inL[i] = std::sin(0.01f * static_cast<float>(i));
      inR[i] = std::cos(0.013f * static_cast<float>(i)) * 0.5f;
    }

    auto runSplit = [&](std::size_t stretch, std::vector<float>& outL, std::vector<float>& outR,
                        dsp::CascadeState& state) {
      GuardedChannel gl(total), gr(total);
      float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {gl.data(), gr.data()};
      dsp::GainState gain{2.0f, 1.0f};
      LevelMeter meter;
      state.clear();
      for (std::size_t at = 0; at < total;) {
        const std::size_t n = std::max<std::size_t>(1, std::min(stretch, total - at));
        dsp::runCascade(table, state, gain, meter, {in, out}, static_cast<int>(at), static_cast<int>(n), true);
        at += n;
      }
      EXPECT_TRUE(gl.guardsIntact(total) && gr.guardsIntact(total)) << "length " << length;
      outL.assign(gl.data(), gl.data() + total);
      outR.assign(gr.data(), gr.data() + total);
    };

    std::vector<float> wholeL, wholeR, splitL, splitR;
    dsp::CascadeState wholeState{}, splitState{};
    runSplit(total, wholeL, wholeR, wholeState);
    runSplit(length, splitL, splitR, splitState);
    EXPECT_EQ(wholeL, splitL) << "length " << length;
    EXPECT_EQ(wholeR, splitR) << "length " << length;
    EXPECT_EQ(0, std::memcmp(&wholeState, &splitState, sizeof wholeState)) << "length " << length;
  }
}

}  // namespace
