#include "editor/value_texts.h"

#include <cmath>
#include <cstdio>

#include "dsp/parameter_mapping.h"

namespace {
constexpr std::size_t kTextSize = 256;
}

void gainToText(float value, char* text) {
  std::snprintf(text, kTextSize, "%.1f dB", dsp::bandGainDb(value));
}

void freqToText(float value, char* text) {
  const double hz = dsp::bandFrequencyHz(value);
  // Truncated toward zero; a value no integer holds prints as the number it is.
  if (std::isfinite(hz) && std::fabs(hz) < 2e9) {
    std::snprintf(text, kTextSize, "%d Hz", static_cast<int>(hz));
  } else {
    std::snprintf(text, kTextSize, "%.0f Hz", hz);
  }
}

void widthToText(float value, char* text) {
  std::snprintf(text, kTextSize, "%.2lf", dsp::bandQ(value));
}

void outGainToText(float value, char* text) {
  std::snprintf(text, kTextSize, "%.1f dB", dsp::outputGainDb(value));
}
