// SPDX-License-Identifier: MIT
#include "host/lib/dither.h"

#include <algorithm>
#include <cmath>

namespace vsthost {
namespace {

constexpr double kScale = 32768.0;

}  // namespace

bool onSixteenBitGrid(const std::vector<float>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](float sample) {
    const double scaled = static_cast<double>(sample) * kScale;
    return scaled >= -kScale && scaled <= kScale - 1 && scaled == std::floor(scaled);
  });
}

void roundToSteps(float* samples, std::size_t count, int bits) {
  const double scale = std::ldexp(1.0, bits - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const double level = std::nearbyint(static_cast<double>(samples[i]) * scale);
    samples[i] = static_cast<float>(std::clamp(level, -scale, scale - 1) / scale);
  }
}

// splitmix64: the same numbers with every compiler and standard library.
double SixteenBitDither::uniform() {
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

void SixteenBitDither::apply(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double noise = uniform() - uniform();  // triangular on (-1, 1)
    const double level = std::nearbyint(static_cast<double>(samples[i]) * kScale + noise);
    samples[i] = static_cast<float>(std::clamp(level, -kScale, kScale - 1) / kScale);
  }
}

}  // namespace vsthost
