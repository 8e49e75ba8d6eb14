// SPDX-License-Identifier: MIT
#include "timing_table.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>

namespace bench {
namespace {

constexpr int kBufferFrames = 16384;

struct Buffers {
  std::vector<float> left, right;
};

Buffers makeSignal(Signal signal) {
  Buffers b{std::vector<float>(kBufferFrames), std::vector<float>(kBufferFrames)};
  unsigned state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  };
  for (int i = 0; i < kBufferFrames; ++i) {
    for (float* sample : {&b.left[i], &b.right[i]}) {
      const float r = next();
      switch (signal) {
        case Signal::Noise:
          *sample = 0.5f * r;
          break;
        case Signal::Silence:
          *sample = 0.0f;
          break;
        case Signal::Tiny:
          *sample = r < 0.0f ? -FLT_MIN : FLT_MIN;
          break;
      }
    }
  }
  return b;
}

}  // namespace

std::vector<Timing> timeInterleaved(const std::vector<Case>& cases, int block, int rounds, long frames) {
  Buffers inputs[3] = {makeSignal(Signal::Noise), makeSignal(Signal::Silence), makeSignal(Signal::Tiny)};
  Buffers output{std::vector<float>(kBufferFrames), std::vector<float>(kBufferFrames)};
  std::vector<std::vector<double>> samples(cases.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      Buffers& in = inputs[static_cast<int>(cases[c].signal)];
      int at = 0;
      const auto start = std::chrono::steady_clock::now();
      for (long done = 0; done < frames; done += block) {
        if (at + block > kBufferFrames) at = 0;
        float* i[2] = {in.left.data() + at, in.right.data() + at};
        float* o[2] = {output.left.data() + at, output.right.data() + at};
        cases[c].subject->process(i, o, block);
        at += block;
      }
      const auto stop = std::chrono::steady_clock::now();
      const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
      const long timed = (frames + block - 1) / block * block;
      samples[c].push_back(ns / static_cast<double>(timed));
    }
  }
  std::vector<Timing> timings;
  for (auto& s : samples) {
    std::sort(s.begin(), s.end());
    const std::size_t n = s.size();
    const double median = n % 2 != 0 ? s[n / 2] : 0.5 * (s[n / 2 - 1] + s[n / 2]);
    timings.push_back({median, s.front()});
  }
  return timings;
}

double timesRealTime(double nsPerFrame) { return 1e9 / static_cast<double>(kSampleRate) / nsPerFrame; }

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace bench
