// The ten-band cascade with its output gain glide and level metering, for a
// stretch of samples over which the coefficients and the gain target are fixed.
#pragma once

#include "dsp/coefficient_table.h"
#include "dsp/level_meter.h"

namespace dsp {

constexpr float kInputOffset = 1e-12f;  // keeps silent histories out of the subnormal range
constexpr float kGlideRate = 24.0f;     // per second: a time constant of 1/24 s

// Histories of both channels. Index j is the cascade's input for j = 0 and band
// j's output otherwise, which is also band j+1's input. They are doubles: a
// low band at a high rate resonates near z = 1, where each section feeds its
// rounding back many thousand times, and single-precision histories put such
// a band a decibel or more off its design.
struct CascadeState {
  double prev1[2][kBandCount + 1];
  double prev2[2][kBandCount + 1];

  void clear();
  bool isFinite() const;
};

struct GainState {
  float gainTarget;
  float currentGain;
};

struct StereoBuffers {
  float* const* inputs;
  float* const* outputs;
};

// Processes samples [first, first + count) of the buffers. Inputs of each
// sample are read before its outputs are written, so the buffers may alias.
// Runs the fastest kernel this CPU has; cascade_reference.h has the plain form.
void runCascade(const CoefficientTable& table, CascadeState& state, GainState& gain,
                LevelMeter& meter, StereoBuffers buffers, int first, int count, bool replacing);

}  // namespace dsp
