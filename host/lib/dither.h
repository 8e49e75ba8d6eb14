// SPDX-License-Identifier: MIT
// Reducing float samples to integer ones: rounding to the nearest step, and
// TPDF dither for 16 bits, as mastering tools do, so that the rounding error
// becomes a steady noise floor instead of distortion that follows the
// signal. Seeded, so that the same render gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vsthost {

constexpr std::uint64_t kDitherSeed = 0x7e1715d17e3ull;

// True when every sample is already a 16-bit value (k / 32768 with k from
// -32768 to 32767): such audio is written unchanged, without dither.
bool onSixteenBitGrid(const std::vector<float>& samples);

// Each sample rounded to the nearest of `bits`-bit steps and clipped to
// their range. (libsndfile's own conversion with clipping rounds down, half
// a step low on average.)
void roundToSteps(float* samples, std::size_t count, int bits);

class SixteenBitDither {
 public:
  explicit SixteenBitDither(std::uint64_t seed = kDitherSeed) : state_(seed) {}

  // Each sample plus triangular noise of up to ±1 LSB, rounded to the 16-bit
  // grid and clipped to its range. The noise sequence runs on across calls
  // and through interleaved channels in turn, so channels are not correlated.
  void apply(float* samples, std::size_t count);

 private:
  double uniform();  // [0, 1)
  std::uint64_t state_;
};

}  // namespace vsthost
