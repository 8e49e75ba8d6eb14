// SPDX-License-Identifier: MIT
// Interleaved timing of several cases and the tables printed from it.
#pragma once

#include <string>
#include <vector>

#include "subjects.h"

namespace bench {

enum class Signal { Noise, Silence, Tiny };  // Tiny: random signs of FLT_MIN

struct Case {
  Subject* subject;
  Signal signal;
  std::string label;
};

struct Timing {
  double median;  // ns per stereo frame
  double min;
};

// Each round times every case once, in order (A B C A B C ...), over
// `frames` frames in blocks of `block`.
std::vector<Timing> timeInterleaved(const std::vector<Case>& cases, int block, int rounds, long frames);

// Real-time factor of a cost in ns per frame at the benchmark's sample rate.
double timesRealTime(double nsPerFrame);

std::string fixed(double value, int decimals);

}  // namespace bench
