#include "dsp/cascade_reference.h"

#include <cmath>

namespace dsp {

void runCascadeReference(const CoefficientTable& t, ReferenceHistories& s, GainState& gain, LevelMeter& meter,
                         StereoBuffers buffers, int first, int count, bool replacing) {
  const float* inL = buffers.inputs[0];
  const float* inR = buffers.inputs[1];
  float* outL = buffers.outputs[0];
  float* outR = buffers.outputs[1];
  const float invSampleRate = t.invSampleRate;
  float currentGain = gain.currentGain;
  const float target = gain.gainTarget;

  for (int n = first; n < first + count; ++n) {
    double x[2] = {inL[n] + kInputOffset, inR[n] + kInputOffset};
    for (int k = 1; k <= kBandCount; ++k) {
      for (int c = 0; c < 2; ++c) {
        double* p1 = s.prev1[c];
        double* p2 = s.prev2[c];
        const double y = t.b0[k] * x[c] + t.b1[k] * p1[k - 1] + t.b2[k] * p2[k - 1] - t.a1[k] * p1[k] - t.a2[k] * p2[k];
        p2[k - 1] = p1[k - 1];
        p1[k - 1] = x[c];
        x[c] = y;
      }
    }
    for (int c = 0; c < 2; ++c) {
      s.prev2[c][kBandCount] = s.prev1[c][kBandCount];
      s.prev1[c][kBandCount] = x[c];
    }
    const float y[2] = {static_cast<float>(x[0]), static_cast<float>(x[1])};
    currentGain = glideStep(currentGain, target, invSampleRate);
    meter.updatePeak((std::fabs(y[0]) + std::fabs(y[1])) * currentGain * 0.5f);
    if (replacing) {
      outL[n] = y[0] * currentGain;
      outR[n] = y[1] * currentGain;
    } else {
      outL[n] += y[0] * currentGain;
      outR[n] += y[1] * currentGain;
    }
  }
  gain.currentGain = currentGain;
}

}  // namespace dsp
