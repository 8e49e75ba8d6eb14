// SPDX-License-Identifier: MIT
// Band filter design: pure functions from physical settings to normalised
// biquad coefficients. They allocate nothing and touch no state.
#pragma once

#include "dsp/parameter_mapping.h"

namespace dsp {

enum class BandShape { LowShelf, Peaking, HighShelf };

// Double precision: a band far below the sample rate has its poles so close to
// z = 1 that single-precision coefficients misplace it (a narrow 32 Hz bell
// loses 0.4 dB at 192 kHz and 5 dB at 768 kHz).
struct BiquadCoefficients {
  double b0, b1, b2, a1, a2;  // already divided by a0
};

// Band 1 is a low shelf, band 10 a high shelf, the others are bells.
constexpr BandShape shapeOfBand(int band) {
  return band == 1 ? BandShape::LowShelf : (band == kBandCount ? BandShape::HighShelf : BandShape::Peaking);
}

// Highest centre or corner frequency that a band may take, as a fraction of
// the sample rate: well below Nyquist, where the sections stay stable, and
// above the top of the range at 44.1 kHz and more.
constexpr double kMaxFrequencyRatio = 0.49;

BiquadCoefficients designBand(BandShape shape, double frequencyHz, double q, double gainDb, double sampleRate);

// One band from its three normalised values, with the values clamped to 0..1
// and the frequency limited below Nyquist.
BiquadCoefficients designBandFromParameters(int band, float gain, float width, float frequency, double sampleRate);

// The magnitude response of a section at a frequency, in dB.
double magnitudeDb(const BiquadCoefficients& c, double frequencyHz, double sampleRate);

}  // namespace dsp
