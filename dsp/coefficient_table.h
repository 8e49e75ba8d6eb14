// What the processing loop runs: one normalised biquad per band, indexed by
// band number 1 to 10, and the reciprocal sample rate that the gain glide uses.
#pragma once

#include "dsp/band_design.h"

namespace dsp {

struct CoefficientTable {
  double b0[kBandCount + 1];
  double b1[kBandCount + 1];
  double b2[kBandCount + 1];
  double a1[kBandCount + 1];
  double a2[kBandCount + 1];
  float invSampleRate;

  BiquadCoefficients band(int k) const { return {b0[k], b1[k], b2[k], a1[k], a2[k]}; }
  void setBand(int k, const BiquadCoefficients& c) {
    b0[k] = c.b0;
    b1[k] = c.b1;
    b2[k] = c.b2;
    a1[k] = c.a1;
    a2[k] = c.a2;
  }
};

// Normalised band values as stored by the effect, indexed by band number.
struct BandValues {
  float gain[kBandCount + 1];
  float width[kBandCount + 1];
  float frequency[kBandCount + 1];
};

inline void designTable(const BandValues& values, float sampleRate, CoefficientTable& table) {
  table.invSampleRate = 1.0f / sampleRate;
  table.b0[0] = table.b1[0] = table.b2[0] = table.a1[0] = table.a2[0] = 0.0;
  for (int k = 1; k <= kBandCount; ++k) {
    table.setBand(k, designBandFromParameters(k, values.gain[k], values.width[k],
                                              values.frequency[k], sampleRate));
  }
}

}  // namespace dsp
