// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstring>

#include "core/eq_effect.h"

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void EqEffect::process(float** inputs, float** outputs, vst2::int32 sampleFrames) {
  processBlock(inputs, outputs, sampleFrames, false);
}

void EqEffect::processReplacing(float** inputs, float** outputs, vst2::int32 sampleFrames) {
  processBlock(inputs, outputs, sampleFrames, true);
}

dsp::BandValues EqEffect::currentBandValues() const {
  dsp::BandValues values{};
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    values.gain[k] = bandGain[k].load(kRelaxed);
    values.width[k] = bandWidth[k].load(kRelaxed);
    values.frequency[k] = bandFreq[k].load(kRelaxed);
  }
  return values;
}

void EqEffect::computeCoefficients(dsp::CoefficientTable& table) {
  dsp::designTable(currentBandValues(), getSampleRate(), table);
}

void EqEffect::installCoefficients() {
  pendingCoefficients.discard();
  designTableInUse(currentBandValues(), getSampleRate());
}

void EqEffect::designTableInUse(const dsp::BandValues& values, float rate) {
  dsp::designTable(values, rate, audio.coefficients);
  audio.tableInputs = {true, values, rate};
}

void EqEffect::refresh() {
  const dsp::BandValues values = currentBandValues();
  const float rate = getSampleRate();
  // Bit for bit the same inputs design bit for bit the same table.
  if (!audio.tableInputs.known || rate != audio.tableInputs.sampleRate ||
      std::memcmp(&values, &audio.tableInputs.values, sizeof values) != 0) {
    designTableInUse(values, rate);
    dsp::retune(audio.coefficients, audio.histories);
  }
  audio.sampleCounter = 0;
  setParameter(eq::kMeterIndex, audio.levelMeter.getDisplayValue());
  audio.gain.gainTarget = dsp::outputGainTarget(outGain.load(kRelaxed));
}

void EqEffect::processBlock(float** inputs, float** outputs, vst2::int32 sampleFrames, bool replacing) {
  if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || inputs[1] == nullptr ||
      outputs[0] == nullptr || outputs[1] == nullptr) {
    return;
  }
  const dsp::StereoBuffers buffers{inputs, outputs};
  const bool bypass = bypassOn.load(kRelaxed);
  const bool fading = bypass || audio.bypassFade != 0;
  // The coefficients and the gain target hold still between refreshes, so the
  // block runs in stretches that end where the next refresh falls.
  vst2::int32 done = 0;
  while (done < sampleFrames) {
    if (pendingCoefficients.take(audio.coefficients)) {
      audio.tableInputs.known = false;
      dsp::retune(audio.coefficients, audio.histories);
    }
    if (audio.sampleCounter + 1 == eq::kRefreshInterval) {
      refresh();
      audio.sampleCounter = -1;  // the sample that triggered the refresh brings it back to 0
    }
    const vst2::int32 stretch = std::min(sampleFrames - done, eq::kRefreshInterval - 1 - audio.sampleCounter);
    if (fading) {
      runCrossfading(buffers, done, stretch, replacing, bypass);
    } else {
      dsp::runCascade(audio.coefficients, audio.histories, audio.gain, audio.levelMeter, buffers, done, stretch,
                      replacing);
    }
    audio.sampleCounter += stretch;
    done += stretch;
  }
  // A NaN or infinity from upstream would otherwise stay in the recursion for
  // good; this block is lost, the next one is clean again.
  if (!audio.histories.lastBandFinite()) audio.histories.clear();
  audio.levelMeter.recoverIfNotFinite();
}

void EqEffect::suspend() { setParameter(eq::kMeterIndex, 0.0f); }

// The output gain moves kGlideRate / rate of the way to its target each
// sample; at fewer than kGlideRate samples a second that step overshoots, and
// below half of it the glide grows without bound into infinities. Such rates
// are refused like the other unusable ones: the last valid rate stays.
void EqEffect::setSampleRate(float rate) {
  if (rate >= dsp::kGlideRate) AudioEffectX::setSampleRate(rate);
}

void EqEffect::resume() {
  audio.sampleCounter = 0;
  // Nothing is playing to fade from: a bypass set before the start holds from the first sample.
  audio.bypassFadeLength = eq::bypassFadeLength(getSampleRate());
  audio.bypassFade = bypassOn.load(kRelaxed) ? audio.bypassFadeLength : 0;
  audio.histories.clear();
  installCoefficients();
}
