// SPDX-License-Identifier: MIT
// One stored sound setting: the ten bands, the output gain and a name.
#pragma once

#include <atomic>

#include "dsp/parameter_mapping.h"
#include "vst2/aeffect.h"

struct EqProgram {
  EqProgram();

  // Written by whichever thread sets a parameter, read by setProgram.
  std::atomic<float> bandGain[dsp::kBandCount + 1];
  std::atomic<float> bandWidth[dsp::kBandCount + 1];
  std::atomic<float> bandFreq[dsp::kBandCount + 1];
  std::atomic<float> outGain;
  char name[vst2::limits::kProgramName];
};
