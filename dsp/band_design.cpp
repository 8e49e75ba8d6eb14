// SPDX-License-Identifier: MIT
#include "dsp/band_design.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace dsp {
namespace {
// 2π as the single-precision constant, so that every build places a band alike.
constexpr double kTwoPi = static_cast<double>(6.2831855f);
constexpr double kFallbackSampleRate = 44100.0;

double usableSampleRate(double sampleRate) {
  return sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kFallbackSampleRate;
}
}  // namespace

BiquadCoefficients designBand(BandShape shape, double frequencyHz, double q, double gainDb, double sampleRate) {
  sampleRate = usableSampleRate(sampleRate);
  const double a = std::pow(10.0, gainDb * 0.025);
  const double w0 = frequencyHz * kTwoPi / sampleRate;
  const double alpha = std::sin(w0) / (2.0 * q);
  const double c = std::cos(w0);
  const double s = std::sqrt(a);

  double b0, b1, b2, a0, a1, a2;
  switch (shape) {
    case BandShape::LowShelf:
      b0 = a * ((a + 1) - (a - 1) * c + 2 * s * alpha);
      b1 = 2 * a * ((a - 1) - (a + 1) * c);
      b2 = a * ((a + 1) - (a - 1) * c - 2 * s * alpha);
      a0 = (a + 1) + (a - 1) * c + 2 * s * alpha;
      a1 = -2 * ((a - 1) + (a + 1) * c);
      a2 = (a + 1) + (a - 1) * c - 2 * s * alpha;
      break;
    case BandShape::HighShelf:
      b0 = a * ((a + 1) + (a - 1) * c + 2 * s * alpha);
      b1 = -2 * a * ((a - 1) + (a + 1) * c);
      b2 = a * ((a + 1) + (a - 1) * c - 2 * s * alpha);
      a0 = (a + 1) - (a - 1) * c + 2 * s * alpha;
      a1 = 2 * ((a - 1) - (a + 1) * c);
      a2 = (a + 1) - (a - 1) * c - 2 * s * alpha;
      break;
    case BandShape::Peaking:
    default:
      b0 = 1 + alpha * a;
      b1 = -2 * c;
      b2 = 1 - alpha * a;
      a0 = 1 + alpha / a;
      a1 = -2 * c;
      a2 = 1 - alpha / a;
      break;
  }
  // b0 as 1 plus its difference from a0: at 0 dB b0 and a0 are the same
  // number, and b0 * (1 / a0) need not round to 1, which would leave a flat
  // band a correction of one unit in the last place.
  const double r = 1.0 / a0;
  return {1.0 + (b0 - a0) * r, b1 * r, b2 * r, a1 * r, a2 * r};
}

BiquadCoefficients designBandFromParameters(int band, float gain, float width, float frequency, double sampleRate) {
  sampleRate = usableSampleRate(sampleRate);
  const double f = std::min(bandFrequencyHz(clampUnit(frequency)), kMaxFrequencyRatio * sampleRate);
  return designBand(shapeOfBand(band), f, bandQ(clampUnit(width)), bandGainDb(clampUnit(gain)), sampleRate);
}

double magnitudeDb(const BiquadCoefficients& c, double frequencyHz, double sampleRate) {
  const double w = 2.0 * M_PI * frequencyHz / sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z2;
  const std::complex<double> den = 1.0 + c.a1 * z1 + c.a2 * z2;
  return 20.0 * std::log10(std::abs(num / den));
}

}  // namespace dsp
