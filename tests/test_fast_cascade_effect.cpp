// SPDX-License-Identifier: MIT
// The effect's processing against a model of it that runs the plain reference
// and the double-precision cascade sample by sample on the same timeline:
// refreshes every 10000 samples, program changes from the next sample, any
// block size, in place or accumulating, at the usual rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/eq_effect_with_editor.h"
#include "dsp/cascade_reference.h"
#include "fast_cascade_model.h"

namespace {

using fast_cascade_model::DoubleCascade;

struct Settings {
  dsp::BandValues bands;
  float outGain;
};

// Follows what the effect does, one sample at a time.
class EffectModel {
 public:
  EffectModel(float sampleRate, const Settings& initial) : rate(sampleRate), settings(initial) {
    reference.clear();
    vector.clear();
    dsp::designTable(settings.bands, rate, table);
    designedFrom = settings.bands;
  }

  void change(const Settings& next) { settings = next; }
  // As the effect does: a posted table is taken over at once, and the next
  // refresh designs it again from the values.
  void programChange() {
    dsp::designTable(settings.bands, rate, table);
    dsp::retune(table, vector);
    designedKnown = false;
  }

  // Runs one host block; `existing` is what the outputs held before.
  void block(const float* inL, const float* inR, const float* existingL, const float* existingR, int frames,
             bool replacing, std::vector<double>& exactL, std::vector<double>& exactR, std::vector<float>& plainL,
             std::vector<float>& plainR) {
    for (int n = 0; n < frames; ++n) {
      if (counter == eq::kRefreshInterval - 1) {
        dsp::designTable(settings.bands, rate, table);
        if (!designedKnown || std::memcmp(&designedFrom, &settings.bands, sizeof designedFrom) != 0) {
          dsp::retune(table, vector);
        }
        designedKnown = true;
        designedFrom = settings.bands;
        published = meter.getDisplayValue();
        exactPeak = exact.peak;
        gain.gainTarget = dsp::outputGainTarget(settings.outGain);
        counter = -1;
      }
      float in[2] = {inL[n], inR[n]};
      float out[2] = {replacing ? 0.0f : existingL[n], replacing ? 0.0f : existingR[n]};
      float* inputs[2] = {&in[0], &in[1]};
      float* outputs[2] = {&out[0], &out[1]};
      float vin[2] = {inL[n], inR[n]};
      float vout[2] = {out[0], out[1]};
      float* vinputs[2] = {&vin[0], &vin[1]};
      float* voutputs[2] = {&vout[0], &vout[1]};
      dsp::GainState vectorGain = gain;
      dsp::runCascade(table, vector, vectorGain, vectorMeter, {vinputs, voutputs}, 0, 1, replacing);
      vectorL.push_back(vout[0]);
      vectorR.push_back(vout[1]);
      dsp::runCascadeReference(table, reference, gain, meter, {inputs, outputs}, 0, 1, replacing);
      double y[2];
      exact.frame(table, gain.gainTarget, in[0], in[1], y);
      exactL.push_back((replacing ? 0.0 : existingL[n]) + y[0]);
      exactR.push_back((replacing ? 0.0 : existingR[n]) + y[1]);
      plainL.push_back(out[0]);
      plainR.push_back(out[1]);
      ++counter;
    }
  }

  float published = 0.0f;
  // The vector kernel run sample by sample on this timeline: the effect must
  // give exactly this, however its blocks fall.
  std::vector<float> vectorL, vectorR;
  double exactPeak = 0.0;  // the exact cascade's peak at the last refresh

 private:
  float rate;
  Settings settings;
  dsp::CoefficientTable table{};
  dsp::ReferenceHistories reference{};
  dsp::CascadeState vector{};
  bool designedKnown = true;
  dsp::BandValues designedFrom{};
  LevelMeter vectorMeter;
  dsp::GainState gain{1.0f, 1.0f};
  LevelMeter meter;
  DoubleCascade exact;
  int counter = 0;
};

// `moderate`: within 6 dB and away from the narrowest bells, where single
// precision tracks the exact cascade closely; otherwise anywhere, where the
// low bands amplify rounding so much that only the error bound makes sense.
Settings randomSettings(std::mt19937& random, bool moderate) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Settings s{fast_cascade_model::randomValues(random), unit(random)};
  if (moderate) {
    for (int k = 1; k <= dsp::kBandCount; ++k) {
      s.bands.gain[k] = 0.35f + 0.3f * s.bands.gain[k];
      s.bands.width[k] = 0.3f + 0.4f * s.bands.width[k];
    }
    s.outGain = 0.4f + 0.2f * s.outGain;
  }
  return s;
}

void apply(EqEffect& effect, const Settings& s) {
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    effect.setParameter(3 * (k - 1), s.bands.gain[k]);
    effect.setParameter(3 * (k - 1) + 1, s.bands.width[k]);
    effect.setParameter(3 * (k - 1) + 2, s.bands.frequency[k]);
  }
  effect.setParameter(eq::kOutGainIndex, s.outGain);
}

// The peak behind a meter reading. Near the top of the scale a reading moves
// many times faster than its peak, so readings are compared through it.
double peakBehind(double reading) { return std::exp2(2.0 - std::exp2(4.0 * (1.0 - reading))); }

// Drives the effect and the model with the same blocks and events and checks
// the error bound and every published meter reading.
// `bound`: also hold the fast path to at most twice the plain form's largest
// error against the exact cascade, for the output and the meter readings.
void compare(float rate, int frames, std::mt19937& random, int (*nextBlock)(std::mt19937&), bool moderate, bool bound) {
  EqEffectWithEditor effect(nullptr);
  effect.setSampleRate(rate);
  Settings settings = randomSettings(random, moderate);
  apply(effect, settings);
  effect.resume();
  EffectModel model(rate, settings);

  std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
  std::uniform_int_distribution<int> event(0, 19);
  std::vector<float> inL, inR, outL, outR, existingL, existingR;
  std::vector<double> exactL, exactR;
  std::vector<float> plainL, plainR, fastL, fastR;
  for (int done = 0; done < frames;) {
    const int block = std::min(nextBlock(random), frames - done);
    // A settings change or program change about every quarter of a second.
    std::uniform_int_distribution<int> clock(0, static_cast<int>(rate) / 4);
    const int what = clock(random) < 2 * block ? event(random) % 2 : 2;
    if (what == 0) {
      settings = randomSettings(random, moderate);
      apply(effect, settings);
      model.change(settings);
    } else if (what == 1) {
      effect.setProgram(0);  // the program holds the values just set
      model.programChange();
    }
    const bool replacing = event(random) % 2 == 0;
    const bool inPlace = event(random) % 3 == 0;
    inL.resize(block);
    inR.resize(block);
    for (int i = 0; i < block; ++i) {
      inL[i] = sample(random);
      inR[i] = sample(random);
    }
    existingL.assign(block, 0.0f);
    existingR.assign(block, 0.0f);
    for (int i = 0; i < block; ++i) {
      existingL[i] = inPlace ? inL[i] : 0.25f * sample(random);
      existingR[i] = inPlace ? inR[i] : 0.25f * sample(random);
    }
    outL = existingL;
    outR = existingR;
    float* in[2] = {inPlace ? outL.data() : inL.data(), inPlace ? outR.data() : inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    if (replacing) {
      effect.processReplacing(in, out, block);
    } else {
      effect.process(in, out, block);
    }
    model.block(inL.data(), inR.data(), existingL.data(), existingR.data(), block, replacing, exactL, exactR, plainL,
                plainR);
    fastL.insert(fastL.end(), outL.begin(), outL.end());
    fastR.insert(fastR.end(), outR.begin(), outR.end());
    const double reading = effect.getParameter(eq::kMeterIndex);
    if (moderate && bound) {
      const double plainPeak = peakBehind(model.published);
      ASSERT_NEAR(peakBehind(reading), plainPeak, 5e-4 * plainPeak) << "at " << done;
    } else if (bound) {
      // As close to the exact peak as the plain form's, give or take 5e-4 of it (0.004 dB).
      ASSERT_LE(std::fabs(peakBehind(reading) - model.exactPeak),
                2.0 * std::fabs(peakBehind(model.published) - model.exactPeak) + 5e-4 * model.exactPeak)
          << "at " << done << ", plain reading " << model.published;
    }
    done += block;
  }
  ASSERT_EQ(fastL, model.vectorL) << "the effect's timeline of coefficient changes";
  ASSERT_EQ(fastR, model.vectorR);
  double fastError = 0.0, plainError = 0.0;
  for (std::size_t i = 0; i < exactL.size(); ++i) {
    fastError = std::fmax(fastError, std::fmax(std::fabs(fastL[i] - exactL[i]), std::fabs(fastR[i] - exactR[i])));
    plainError = std::fmax(plainError, std::fmax(std::fabs(plainL[i] - exactL[i]), std::fabs(plainR[i] - exactR[i])));
  }
  EXPECT_GT(plainError, 0.0);
  EXPECT_TRUE(std::isfinite(fastError));
  if (bound) {
    EXPECT_LE(fastError, 2.0 * plainError) << "plain reference's error " << plainError;
  }
}

int seconds(float rate, double s) { return static_cast<int>(rate * s * fast_cascade_model::kSecondsScale); }

void everyBlockSize(bool bound) {
  std::mt19937 random(3);
  for (int size = 0; size <= 64; ++size) {
    SCOPED_TRACE("block " + std::to_string(size));
    static int fixedSize;
    fixedSize = size;
    // Size 0 stands for empty calls between blocks of one frame.
    compare(
        48000.0f, seconds(48000.0f, bound ? 10.0 : 2.0), random,
        [](std::mt19937& r) {
          if (fixedSize > 0) return fixedSize;
          return r() % 2 == 0 ? 0 : 1;
        },
        size % 2 == 0, bound);
  }
}

void randomBlocks(bool bound) {
  std::mt19937 random(17);
  for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
    for (bool moderate : {true, false}) {
      SCOPED_TRACE("rate " + std::to_string(rate) + (moderate ? " moderate" : " anywhere"));
      compare(
          rate, seconds(rate, 10.0), random,
          [](std::mt19937& r) {
            // Mostly host-like sizes, now and then anything up to 8192.
            const int pick = static_cast<int>(r() % 4);
            if (pick == 0) return static_cast<int>(r() % 8193);
            const int sizes[] = {64, 128, 256, 512, 1024, 2048, 4096};
            return sizes[r() % 7];
          },
          moderate, bound);
    }
  }
}

// The effect runs exactly the kernel on the documented timeline, whatever
// the blocks.
TEST(FastCascadeEffect, EveryBlockSizeUpTo64FollowsTheTimeline) { everyBlockSize(false); }
TEST(FastCascadeEffect, RandomBlocksAtEveryRateFollowTheTimeline) { randomBlocks(false); }

// And it is as accurate as the plain form: its largest error against the
// extended-precision cascade at most twice the plain form's, its meter
// readings as close to the exact peak.
TEST(FastCascadeEffect, EveryBlockSizeUpTo64StaysAsAccurateAsThePlainForm) { everyBlockSize(true); }
TEST(FastCascadeEffect, RandomBlocksAtEveryRateStayAsAccurateAsThePlainForm) { randomBlocks(true); }

}  // namespace
