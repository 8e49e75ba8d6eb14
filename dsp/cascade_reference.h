// The cascade in its plain scalar form, one band and one channel at a time.
// It is the yardstick that the vector kernels are measured against and stays
// as readable as the arithmetic allows.
#pragma once

#include "dsp/cascade.h"

namespace dsp {

void runCascadeReference(const CoefficientTable& table, CascadeState& state, GainState& gain,
                         LevelMeter& meter, StereoBuffers buffers, int first, int count,
                         bool replacing);

}  // namespace dsp
