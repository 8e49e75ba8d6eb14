#include "core/eq_program.h"

#include <cstring>

EqProgram::EqProgram() {
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    bandGain[k].store(0.5f, std::memory_order_relaxed);
    bandWidth[k].store(0.5f, std::memory_order_relaxed);
    bandFreq[k].store(defaultBandFrequency(k), std::memory_order_relaxed);
  }
  bandGain[0].store(0.0f);
  bandWidth[0].store(0.0f);
  bandFreq[0].store(0.0f);
  std::memset(name, 0, sizeof name);
  std::strcpy(name, "Init");
}
