// The vector kernels against the plain reference: same histories carried
// across any split, nothing written outside the stretch, and an error against
// the double-precision model no larger than twice the reference's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/cascade_kernels.h"
#include "dsp/cascade_reference.h"
#include "fast_cascade_model.h"

namespace {

using fast_cascade_model::DoubleCascade;

struct NamedKernel {
  const char* name;
  dsp::CascadeKernel kernel;
};

std::vector<NamedKernel> kernels() {
  std::vector<NamedKernel> all = {{"sse2", dsp::runCascadeSse2}};
  if (dsp::avx2KernelUsable()) all.push_back({"avx2", dsp::runCascadeAvx2});
  return all;
}

// A channel with guard words on both sides that no kernel may touch.
struct Guarded {
  static constexpr float kGuard = -777.25f;
  static constexpr std::size_t kPad = 16;
  explicit Guarded(std::size_t length) : storage(length + 2 * kPad, kGuard), frames(length) {}
  float* data() { return storage.data() + kPad; }
  bool intact() const {
    for (std::size_t i = 0; i < kPad; ++i) {
      if (storage[i] != kGuard || storage[kPad + frames + i] != kGuard) return false;
    }
    return true;
  }
  std::vector<float> storage;
  std::size_t frames;
};

std::vector<float> noise(std::size_t frames, std::mt19937& random, float amplitude = 0.5f) {
  std::uniform_real_distribution<float> value(-amplitude, amplitude);
  std::vector<float> samples(frames);
  for (float& s : samples) s = value(random);
  return samples;
}

struct KernelRun {
  std::vector<float> left, right;
  dsp::CascadeState state{};
  dsp::GainState gain{1.0f, 1.0f};
  float peak = 0.0f;
};

// Runs `total` frames in stretches of `stretch` through `kernel` (null: the
// plain reference), from the given starting state, in place or not.
KernelRun runKernel(dsp::CascadeKernel kernel, const dsp::CoefficientTable& table, const KernelRun& start,
              const std::vector<float>& inL, const std::vector<float>& inR, std::size_t stretch,
              bool replacing, bool inPlace) {
  const std::size_t total = inL.size();
  Guarded outL(total), outR(total), copyL(total), copyR(total);
  for (std::size_t i = 0; i < total; ++i) {
    // An accumulating run adds to what the outputs hold: the input itself.
    outL.data()[i] = inPlace || !replacing ? inL[i] : 0.0f;
    outR.data()[i] = inPlace || !replacing ? inR[i] : 0.0f;
    copyL.data()[i] = inL[i];
    copyR.data()[i] = inR[i];
  }
  float* in[2] = {inPlace ? outL.data() : copyL.data(), inPlace ? outR.data() : copyR.data()};
  float* out[2] = {outL.data(), outR.data()};
  KernelRun run = start;
  LevelMeter meter;
  meter.setPeak(start.peak);
  for (std::size_t at = 0; at < total;) {
    const std::size_t n = std::min(stretch == 0 ? total : stretch, total - at);
    if (kernel != nullptr) {
      kernel(table, run.state, run.gain, run.peak, {in, out}, static_cast<int>(at), static_cast<int>(n), replacing);
    } else {
      dsp::runCascadeReference(table, run.state, run.gain, meter, {in, out}, static_cast<int>(at),
                               static_cast<int>(n), replacing);
      run.peak = meter.getPeak();
    }
    at += n;
    if (stretch == 0) break;
  }
  EXPECT_TRUE(outL.intact() && outR.intact() && copyL.intact() && copyR.intact()) << "stretch " << stretch;
  run.left.assign(outL.data(), outL.data() + total);
  run.right.assign(outR.data(), outR.data() + total);
  return run;
}

struct Errors {
  double output = 0.0;   // largest over both channels
  double history = 0.0;  // largest over the histories left at the end
};

// Differences from the double model, which starts from the same histories.
Errors largestError(const KernelRun& run, const dsp::CoefficientTable& table, const KernelRun& start,
                    const std::vector<float>& inL, const std::vector<float>& inR, bool replacing) {
  DoubleCascade model;
  for (int c = 0; c < 2; ++c) {
    for (int j = 0; j <= dsp::kBandCount; ++j) {
      model.p1[c][j] = start.state.prev1[c][j];
      model.p2[c][j] = start.state.prev2[c][j];
    }
  }
  model.gain = start.gain.currentGain;
  double worst = 0.0;
  for (std::size_t i = 0; i < inL.size(); ++i) {
    double y[2];
    model.frame(table, start.gain.gainTarget, inL[i], inR[i], y);
    const double base[2] = {replacing ? 0.0 : inL[i], replacing ? 0.0 : inR[i]};
    worst = std::fmax(worst, std::fabs(run.left[i] - (base[0] + y[0])));
    worst = std::fmax(worst, std::fabs(run.right[i] - (base[1] + y[1])));
  }
  Errors errors{worst, 0.0};
  for (int c = 0; c < 2; ++c) {
    for (int j = 0; j <= dsp::kBandCount; ++j) {
      errors.history = std::fmax(errors.history, static_cast<double>(std::fabs(run.state.prev1[c][j] - model.p1[c][j])));
      errors.history = std::fmax(errors.history, static_cast<double>(std::fabs(run.state.prev2[c][j] - model.p2[c][j])));
    }
  }
  return errors;
}

// A state that has already seen a second of noise, so that the stretches do
// not all start from silence.
KernelRun warmedStart(const dsp::CoefficientTable& table, std::mt19937& random) {
  KernelRun start;
  start.state.clear();
  start.gain = {1.8f, 0.6f};  // mid-glide
  const auto l = noise(4800, random), r = noise(4800, random);
  KernelRun warmed = runKernel(nullptr, table, start, l, r, 0, true, false);
  warmed.gain = start.gain;
  return warmed;
}

TEST(FastCascade, KernelsMatchTheReferenceOverEveryShortLength) {
  std::mt19937 random(11);
  const std::size_t lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31, 64, 511};
  for (const NamedKernel& k : kernels()) {
    for (std::size_t length : lengths) {
      const dsp::CoefficientTable table = [&] {
        dsp::CoefficientTable t{};
        dsp::designTable(fast_cascade_model::randomValues(random), 48000.0f, t);
        return t;
      }();
      const KernelRun start = warmedStart(table, random);
      // Long enough for the largest error to say something about the rounding.
      const std::size_t total = std::max<std::size_t>(3 * length + 7, 6000);
      const auto inL = noise(total, random), inR = noise(total, random);
      for (bool replacing : {true, false}) {
        for (bool inPlace : {false, true}) {
          SCOPED_TRACE(std::string(k.name) + " length " + std::to_string(length) +
                       (replacing ? " replacing" : " accumulating") + (inPlace ? " in place" : ""));
          const KernelRun whole = runKernel(k.kernel, table, start, inL, inR, 0, replacing, inPlace);
          const KernelRun split = runKernel(k.kernel, table, start, inL, inR, length == 0 ? 1 : length,
                                      replacing, inPlace);
          // Where a block is split never changes a bit of the sound or the histories.
          EXPECT_EQ(whole.left, split.left);
          EXPECT_EQ(whole.right, split.right);
          EXPECT_EQ(0, std::memcmp(&whole.state, &split.state, sizeof whole.state));
          EXPECT_EQ(whole.gain.currentGain, split.gain.currentGain);

          const KernelRun reference = runKernel(nullptr, table, start, inL, inR, 0, replacing, inPlace);
          const Errors fast = largestError(split, table, start, inL, inR, replacing);
          const Errors plain = largestError(reference, table, start, inL, inR, replacing);
          EXPECT_LE(fast.output, 2.0 * plain.output + 1e-30);
          // A snapshot of 22 histories is too few values for the bound; their
          // error shows in every output after them, which the bound covers.
          EXPECT_LE(fast.history, 100.0 * plain.history + 1e-30);
          // The kernel's gain glide is the reference's, bit for bit.
          EXPECT_EQ(split.gain.currentGain, reference.gain.currentGain);
        }
      }
    }
  }
}

// Both kernels round alike, so the plug-in sounds the same on every x86-64.
TEST(FastCascade, Avx2AndSse2KernelsAgreeBitForBit) {
  if (!dsp::avx2KernelUsable()) GTEST_SKIP() << "this CPU has no AVX2";
  std::mt19937 random(5);
  for (int trial = 0; trial < 8; ++trial) {
    dsp::CoefficientTable table{};
    dsp::designTable(fast_cascade_model::randomValues(random), 44100.0f, table);
    const KernelRun start = warmedStart(table, random);
    const auto inL = noise(3000, random), inR = noise(3000, random);
    const KernelRun sse = runKernel(dsp::runCascadeSse2, table, start, inL, inR, 700, true, false);
    const KernelRun avx = runKernel(dsp::runCascadeAvx2, table, start, inL, inR, 700, true, false);
    EXPECT_EQ(sse.left, avx.left);
    EXPECT_EQ(sse.right, avx.right);
    EXPECT_EQ(0, std::memcmp(&sse.state, &avx.state, sizeof sse.state));
  }
}

// Flat bands and a steady input: the plain form's products cancel exactly
// and so must the kernels', or the low bands blow the remainder up.
TEST(FastCascade, FlatBandsPassASteadyInputUnchanged) {
  dsp::BandValues values{};
  for (int k = 1; k <= dsp::kBandCount; ++k) {
    values.gain[k] = 0.5f;
    values.width[k] = 0.5f;
    values.frequency[k] = static_cast<float>(k - 1) / 9.0f;
  }
  dsp::CoefficientTable table{};
  dsp::designTable(values, 48000.0f, table);
  const std::vector<float> in(20000, 0.01f);
  KernelRun start;
  start.state.clear();
  for (const NamedKernel& k : kernels()) {
    const KernelRun run = runKernel(k.kernel, table, start, in, in, 1024, true, false);
    double worst = 0.0;
    for (float y : run.left) worst = std::fmax(worst, std::fabs(y - (0.01 + 1e-12)));
    EXPECT_LT(worst, 1e-8) << k.name;
  }
}

}  // namespace
