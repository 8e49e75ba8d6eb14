// The one place where normalised parameter values become physical units. The
// filters, the gain stage and every text or plot that shows these quantities
// use these functions, so what the user reads is what the filters do.
#pragma once

#include <cmath>

namespace dsp {

constexpr int kBandCount = 10;

// Values from the host are stored as sent; this is where they are made safe to
// use: non-finite and out-of-range values fall to the nearest end of 0..1
// (NaN counts as the lower end).
inline float clampUnit(float value) {
  if (!(value >= 0.0f)) return 0.0f;
  return value > 1.0f ? 1.0f : value;
}

// 32 Hz at 0 up to 21000 Hz at 1.
inline double bandFrequencyHz(float value) {
  return static_cast<double>(32.0f) * std::pow(656.25, static_cast<double>(value));
}

// Q 0.1 at 0, 0.5 at 0.5 (from either piece), 6.5 at 1.
inline double bandQ(float value) {
  const double v = value;
  if (v < static_cast<double>(0.5f)) {
    return static_cast<double>(0.8f) * v + static_cast<double>(0.1f);
  }
  return static_cast<double>(6.4f) * ((v * v) * (v * v)) + static_cast<double>(0.1f);
}

// -20 dB at 0, 0 dB at 0.5, +20 dB at 1.
inline double bandGainDb(float value) {
  return (static_cast<double>(value) - static_cast<double>(0.5f)) * static_cast<double>(40.0f);
}

// Exponent e of the output gain 10^e: -4 at 0, 0 at 0.5, 1.2 at 1.
inline double outputGainExponent(float value) {
  const double offset = static_cast<double>(value) - static_cast<double>(0.5f);
  if (static_cast<double>(value) >= static_cast<double>(0.5f)) {
    return offset * static_cast<double>(2.4f);
  }
  return (offset * offset) * static_cast<double>(-16.0f);
}

inline double outputGainDb(float value) {
  return static_cast<double>(20.0f) * outputGainExponent(value);
}

// Linear output gain for a parameter value, clamped to the parameter's range.
inline float outputGainTarget(float value) {
  return static_cast<float>(std::pow(10.0, outputGainExponent(clampUnit(value))));
}

}  // namespace dsp
