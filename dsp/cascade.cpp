#include "dsp/cascade.h"

#include "dsp/cascade_kernels.h"

namespace dsp {

void CascadeState::clear() {
  for (int c = 0; c < 2; ++c) {
    for (int j = 0; j <= kBandCount; ++j) {
      prev1[c][j] = 0.0;
      prev2[c][j] = 0.0;
    }
  }
}

bool CascadeState::isFinite() const {
  // A product with zero is zero for every finite value and NaN otherwise, so
  // one sum tells, without overflowing on large finite histories.
  double probe = 0.0;
  for (int c = 0; c < 2; ++c) {
    for (int j = 0; j <= kBandCount; ++j) probe += prev1[c][j] * 0.0 + prev2[c][j] * 0.0;
  }
  return probe == 0.0;
}

namespace {

bool cpuHasAvx2() {
  // Runs from a static initialiser, possibly before libgcc has looked.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const bool kAvx2 = cpuHasAvx2();
// Chosen once when the library loads, so the audio path only calls through it.
const CascadeKernel kActiveKernel = kAvx2 ? runCascadeAvx2 : runCascadeSse2;

}  // namespace

bool avx2KernelUsable() { return kAvx2; }

const char* activeCascadeKernel() { return kActiveKernel == runCascadeAvx2 ? "avx2" : "sse2"; }

void runCascade(const CoefficientTable& table, CascadeState& state, GainState& gain,
                LevelMeter& meter, StereoBuffers buffers, int first, int count, bool replacing) {
  float peak = meter.getPeak();
  kActiveKernel(table, state, gain, peak, buffers, first, count, replacing);
  meter.setPeak(peak);
}

}  // namespace dsp
