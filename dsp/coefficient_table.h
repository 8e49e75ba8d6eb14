// SPDX-License-Identifier: MIT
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
  // The same sections as the vector kernels run them: the identity plus a
  // correction on a direct-form-II state,
  //   w = x + na1·w1 + na2·w2,   y = x + e0·w + e1·w1 + e2·w2,
  // with na = -a and e = b - (1, a1, a2). The design makes a flat band's b
  // equal to (1, a1, a2) bit for bit, so its corrections are exactly 0.
  // Each value twice, for the two channels, as the kernels load it.
  //
  // A bell's b1 is its a1, so its e1 is 0, and its e2 is -e0 but for the
  // roundings of b2 - a2 and b0 - 1, which differ in the last bits for most
  // bells. The kernels' bell form takes e2 as -e0 and reads no e2, so a bell
  // stores exactly -e0 there: the shelf form, which the rows holding a shelf
  // run on their bells too, and retune() then read the filter the bell form
  // runs. (0 - e0 rather than -e0, so that a flat bell's e2 stays +0.)
  struct SectionForm {
    alignas(16) double na1[2];
    double na2[2], e0[2], e1[2], e2[2];
  };
  SectionForm form[kBandCount + 1];
  float invSampleRate;

  BiquadCoefficients band(int k) const { return {b0[k], b1[k], b2[k], a1[k], a2[k]}; }
  void setBand(int k, const BiquadCoefficients& c, BandShape shape) {
    b0[k] = c.b0;
    b1[k] = c.b1;
    b2[k] = c.b2;
    a1[k] = c.a1;
    a2[k] = c.a2;
    const double e0 = c.b0 - 1.0;
    for (int c2 = 0; c2 < 2; ++c2) {
      form[k].na1[c2] = -c.a1;
      form[k].na2[c2] = -c.a2;
      form[k].e0[c2] = e0;
      form[k].e1[c2] = c.b1 - c.a1;
      form[k].e2[c2] = shape == BandShape::Peaking ? 0.0 - e0 : c.b2 - c.a2;
    }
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
  table.setBand(0, {1.0, 0.0, 0.0, 0.0, 0.0}, BandShape::Peaking);  // no band: the identity
  for (int k = 1; k <= kBandCount; ++k) {
    table.setBand(k, designBandFromParameters(k, values.gain[k], values.width[k], values.frequency[k], sampleRate),
                  shapeOfBand(k));
  }
}

}  // namespace dsp
