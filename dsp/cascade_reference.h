// SPDX-License-Identifier: MIT
// The cascade in its plain scalar form, one band and one channel at a time.
// It is the yardstick that the vector kernels are measured against and stays
// as readable as the arithmetic allows.
#pragma once

#include "dsp/cascade.h"

namespace dsp {

// Histories of both channels in the direct form I. Index j is the cascade's
// input for j = 0 and band j's output otherwise, which is also band j+1's
// input.
struct ReferenceHistories {
  double prev1[2][kBandCount + 1];
  double prev2[2][kBandCount + 1];

  void clear() { *this = ReferenceHistories{}; }
};

void runCascadeReference(const CoefficientTable& table, ReferenceHistories& state, GainState& gain, LevelMeter& meter,
                         StereoBuffers buffers, int first, int count, bool replacing);

}  // namespace dsp
