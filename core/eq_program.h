// One stored sound setting: the ten bands, the output gain and a name.
#pragma once

#include <atomic>

#include "dsp/parameter_mapping.h"
#include "vst2/aeffect.h"

// Default frequency value of band k: (k-1) x 0.11111111 in single precision,
// which lands on exactly 1.0 for band 10.
inline float defaultBandFrequency(int band) { return static_cast<float>(band - 1) * 0.11111111f; }

struct EqProgram {
  EqProgram();

  // Written by whichever thread sets a parameter, read by setProgram.
  std::atomic<float> bandGain[dsp::kBandCount + 1];
  std::atomic<float> bandWidth[dsp::kBandCount + 1];
  std::atomic<float> bandFreq[dsp::kBandCount + 1];
  std::atomic<float> outGain{0.5f};
  char name[vst2::limits::kProgramName];
};
