// SPDX-License-Identifier: MIT
// The vector forms of the cascade, one per instruction set. runCascade picks
// one when the library loads; tests and the benchmark may call either directly
// (the AVX2 one only where avx2KernelUsable() says so).
#pragma once

#include "dsp/cascade.h"

namespace dsp {

// The meter's peak goes in and out as a plain value so that no inline code of
// the meter is compiled with the wider instruction set.
using CascadeKernel = void (*)(const CoefficientTable& table, CascadeState& state, GainState& gain, float& peak,
                               StereoBuffers buffers, int first, int count, bool replacing);

void runCascadeSse2(const CoefficientTable& table, CascadeState& state, GainState& gain, float& peak,
                    StereoBuffers buffers, int first, int count, bool replacing);
void runCascadeAvx2(const CoefficientTable& table, CascadeState& state, GainState& gain, float& peak,
                    StereoBuffers buffers, int first, int count, bool replacing);

bool avx2KernelUsable();
// "avx2" or "sse2": what runCascade runs on this machine.
const char* activeCascadeKernel();

}  // namespace dsp
