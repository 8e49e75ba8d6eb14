#include "editor/value_texts.h"

#include <cmath>
#include <cstdio>

#include "dsp/parameter_mapping.h"

void decibelText(double db, char* text) { std::snprintf(text, kValueTextSize, "%.1f dB", db); }

void hertzText(double hz, char* text) {
  // Truncated toward zero; a value no integer holds prints as the number it is.
  if (std::isfinite(hz) && std::fabs(hz) < 2e9) {
    std::snprintf(text, kValueTextSize, "%d Hz", static_cast<int>(hz));
  } else {
    std::snprintf(text, kValueTextSize, "%.0f Hz", hz);
  }
}

void qText(double q, char* text) { std::snprintf(text, kValueTextSize, "%.2lf", q); }

void gainToText(float value, char* text) { decibelText(dsp::bandGainDb(value), text); }

void freqToText(float value, char* text) { hertzText(dsp::bandFrequencyHz(value), text); }

void widthToText(float value, char* text) { qText(dsp::bandQ(value), text); }

void outGainToText(float value, char* text) { decibelText(dsp::outputGainDb(value), text); }
