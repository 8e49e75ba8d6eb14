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
  dsp::designTable(values, rate, coefficients);
  tableInputs = {true, values, rate};
}

void EqEffect::refresh() {
  const dsp::BandValues values = currentBandValues();
  const float rate = getSampleRate();
  // Bit for bit the same inputs design bit for bit the same table.
  if (!tableInputs.known || rate != tableInputs.sampleRate ||
      std::memcmp(&values, &tableInputs.values, sizeof values) != 0) {
    designTableInUse(values, rate);
    dsp::retune(coefficients, histories);
  }
  sampleCounter = 0;
  setParameter(eq::kMeterIndex, levelMeter.getDisplayValue());
  gain.gainTarget = dsp::outputGainTarget(outGain.load(kRelaxed));
}

void EqEffect::processBlock(float** inputs, float** outputs, vst2::int32 sampleFrames,
                            bool replacing) {
  if (sampleFrames <= 0 || inputs == nullptr || outputs == nullptr || inputs[0] == nullptr ||
      inputs[1] == nullptr || outputs[0] == nullptr || outputs[1] == nullptr) {
    return;
  }
  const dsp::StereoBuffers buffers{inputs, outputs};
  // The coefficients and the gain target hold still between refreshes, so the
  // block runs in stretches that end where the next refresh falls.
  vst2::int32 done = 0;
  while (done < sampleFrames) {
    if (pendingCoefficients.take(coefficients)) {
      tableInputs.known = false;
      dsp::retune(coefficients, histories);
    }
    if (sampleCounter + 1 == eq::kRefreshInterval) {
      refresh();
      sampleCounter = -1;  // the sample that triggered the refresh brings it back to 0
    }
    const vst2::int32 stretch = std::min(sampleFrames - done, eq::kRefreshInterval - 1 - sampleCounter);
    dsp::runCascade(coefficients, histories, gain, levelMeter, buffers, done, stretch, replacing);
    sampleCounter += stretch;
    done += stretch;
  }
  // A NaN or infinity from upstream would otherwise stay in the recursion for
  // good; this block is lost, the next one is clean again.
  if (!histories.lastBandFinite()) histories.clear();
  levelMeter.recoverIfNotFinite();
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
  sampleCounter = 0;
  histories.clear();
  installCoefficients();
}
