// SPDX-License-Identifier: MIT
// The bypass against the plain reference cascade and against an effect that
// is never bypassed: the switch fades over a whole number of samples, no
// step in the output is larger than the signals' own, the bypassed output is
// the input, and switching back continues the equalised sound exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/eq_effect_with_editor.h"
#include "dsp/cascade_reference.h"
#include "dsp/parameter_table.h"

namespace {

constexpr int kFrames = 9000;  // within the first refresh interval: one table throughout

struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(int frames = kFrames) : l(frames, 0.0f), r(frames, 0.0f) {}
};

// Strong boosts and cuts, so that the equalised signal is far from the input.
void setUp(EqEffect& effect, float rate) {
  effect.setSampleRate(rate);
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    effect.setParameter(eq::bandParameter(k, eq::BandRole::gain), k % 2 == 0 ? 0.9f : 0.15f);
    effect.setParameter(eq::bandParameter(k, eq::BandRole::width), 0.6f);
  }
  effect.resume();
}

// A low tone and a high one, so the bands change it audibly.
Stereo input(float rate) {
  Stereo s;
  for (int n = 0; n < kFrames; ++n) {
    const double t = n / static_cast<double>(rate);
    s.l[n] = static_cast<float>(0.3 * std::sin(2 * M_PI * 80.0 * t) + 0.2 * std::sin(2 * M_PI * 5100.0 * t));
    s.r[n] = static_cast<float>(0.25 * std::sin(2 * M_PI * 300.0 * t + 1.0));
  }
  return s;
}

// `switches`: (sample, bypass on) pairs; the blocks end at odd places and the
// switches fall inside them.
Stereo run(EqEffect& effect, const Stereo& in, const std::vector<std::pair<int, bool>>& switches, bool inPlace) {
  Stereo out = inPlace ? in : Stereo();
  std::size_t next = 0;
  for (int done = 0; done < kFrames;) {
    int block = std::min(kFrames - done, 173);
    if (next < switches.size() && switches[next].first >= done && switches[next].first < done + block) {
      effect.setBypass(switches[next].second);
      ++next;
    }
    float* inputs[2] = {const_cast<float*>(in.l.data()) + done, const_cast<float*>(in.r.data()) + done};
    float* outputs[2] = {out.l.data() + done, out.r.data() + done};
    if (inPlace) {
      inputs[0] = outputs[0];
      inputs[1] = outputs[1];
    }
    effect.processReplacing(inputs, outputs, block);
    done += block;
  }
  return out;
}

// The plain reference with the table the effect designs.
Stereo reference(const Stereo& in, float rate, EqEffect& configured) {
  dsp::BandValues values{};
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    values.gain[k] = configured.getParameter(eq::bandParameter(k, eq::BandRole::gain));
    values.width[k] = configured.getParameter(eq::bandParameter(k, eq::BandRole::width));
    values.frequency[k] = configured.getParameter(eq::bandParameter(k, eq::BandRole::frequency));
  }
  dsp::CoefficientTable table{};
  dsp::designTable(values, rate, table);
  dsp::ReferenceHistories histories{};
  histories.clear();
  dsp::GainState gain{1.0f, 1.0f};
  LevelMeter meter;
  Stereo out;
  float* inputs[2] = {const_cast<float*>(in.l.data()), const_cast<float*>(in.r.data())};
  float* outputs[2] = {out.l.data(), out.r.data()};
  dsp::runCascadeReference(table, histories, gain, meter, {inputs, outputs}, 0, kFrames, true);
  return out;
}

double largestStep(const std::vector<float>& x, int from, int to) {
  double step = 0.0;
  for (int n = std::max(from, 1); n < to; ++n) step = std::max(step, std::fabs(static_cast<double>(x[n]) - x[n - 1]));
  return step;
}

TEST(Bypass, FadesOutAndBackWithoutAClickAndPassesTheInputExactly) {
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(std::to_string(rate) + (inPlace ? " in place" : ""));
      const int fade = static_cast<int>(std::lround(rate * 0.01));
      const int on = 2000, off = 5000;
      const Stereo in = input(rate);
      EqEffectWithEditor bypassed(nullptr), plain(nullptr);
      setUp(bypassed, rate);
      setUp(plain, rate);
      const Stereo wet = run(plain, in, {}, inPlace);
      const Stereo out = run(bypassed, in, {{on, true}, {off, false}}, inPlace);
      const Stereo ref = reference(in, rate, plain);
      // The switch lands at the start of the block that holds it.
      const int onAt = on / 173 * 173, offAt = off / 173 * 173;
      for (int c = 0; c < 2; ++c) {
        const auto& x = c == 0 ? in.l : in.r;
        const auto& y = c == 0 ? out.l : out.r;
        const auto& w = c == 0 ? wet.l : wet.r;
        const auto& p = c == 0 ? ref.l : ref.r;
        for (int n = 0; n < kFrames; ++n) {
          // As the plain reference equalises, within the kernels' rounding.
          ASSERT_NEAR(w[n], p[n], 1e-5) << n;
          if (n < onAt || n >= offAt + fade) {
            ASSERT_EQ(y[n], w[n]) << "equalised, as if never bypassed, at " << n;
          } else if (n >= onAt + fade - 1 && n < offAt) {
            ASSERT_EQ(y[n], x[n]) << "bypassed at " << n;
          } else {
            // Between the two, on a straight line from one to the other.
            const double dry = n < offAt ? (n - onAt + 1.0) / fade : (fade - (n - offAt + 1.0)) / fade;
            ASSERT_NEAR(y[n], w[n] + dry * (x[n] - w[n]), 1e-6) << n;
          }
        }
        // Fades exactly `fade` samples long: neither signal on the samples between.
        EXPECT_NE(y[onAt + fade - 2], x[onAt + fade - 2]);
        EXPECT_NE(y[offAt + fade - 2], w[offAt + fade - 2]);
        for (int at : {onAt, offAt}) {
          // The signals' own steps, plus what a straight line from one to the
          // other adds per sample; a hard cut would add the whole difference.
          const int from = at - fade, to = at + 2 * fade;
          double difference = 0.0;
          for (int n = from; n < to; ++n)
            difference = std::max(difference, std::fabs(static_cast<double>(x[n]) - w[n]));
          const double own = std::max(largestStep(x, from, to), largestStep(w, from, to));
          ASSERT_GT(difference, 2.0 * own) << "a cut here would go unseen";
          EXPECT_LE(largestStep(y, from, to), own + difference / fade) << "a click at " << at;
        }
      }
    }
  }
}

TEST(Bypass, SetBeforeTheStartHoldsFromTheFirstSampleAndReadsBack) {
  EqEffectWithEditor effect(nullptr);
  EXPECT_FALSE(effect.isBypassed());
  effect.setBypass(true);
  EXPECT_TRUE(effect.isBypassed());
  setUp(effect, 48000.0f);
  const Stereo in = input(48000.0f);
  const Stereo out = run(effect, in, {}, false);
  EXPECT_EQ(out.l, in.l);
  EXPECT_EQ(out.r, in.r);
  // VST 2 hosts see 45 parameters as before: index 45 stays no parameter.
  effect.setParameter(eq::kBypassIndex, 0.0f);
  EXPECT_TRUE(effect.isBypassed());
  EXPECT_EQ(effect.getParameter(eq::kBypassIndex), 0.0f);
}

// Accumulating hosts get the faded signal added to what the output held.
TEST(Bypass, AccumulatingAddsTheInputOnceBypassed) {
  EqEffectWithEditor effect(nullptr);
  effect.setBypass(true);
  setUp(effect, 44100.0f);
  std::vector<float> inL(512, 0.125f), inR(512, -0.25f), outL(512, 1.0f), outR(512, 2.0f);
  float* inputs[2] = {inL.data(), inR.data()};
  float* outputs[2] = {outL.data(), outR.data()};
  effect.process(inputs, outputs, 512);
  EXPECT_EQ(outL, std::vector<float>(512, 1.125f));
  EXPECT_EQ(outR, std::vector<float>(512, 1.75f));
}

// Another thread switches while the audio thread runs: every output sample is
// the equalised signal, the input or a blend of the two, never anything else.
TEST(Bypass, SwitchedFromAnotherThreadWhileProcessing) {
  EqEffectWithEditor effect(nullptr), plain(nullptr);
  setUp(effect, 48000.0f);
  setUp(plain, 48000.0f);
  const Stereo in = input(48000.0f);
  const Stereo wet = run(plain, in, {}, false);
  std::atomic<bool> stop{false};
  std::thread toggler([&] {
    for (int i = 0; !stop.load(); ++i) {
      effect.setBypass(i % 2 == 0);
      std::this_thread::yield();
    }
  });
  const Stereo out = run(effect, in, {}, false);
  stop.store(true);
  toggler.join();
  for (int n = 0; n < kFrames; ++n) {
    const float lo = std::min(in.l[n], wet.l[n]), hi = std::max(in.l[n], wet.l[n]);
    ASSERT_GE(out.l[n], lo - 1e-6f) << n;
    ASSERT_LE(out.l[n], hi + 1e-6f) << n;
  }
}

}  // namespace
