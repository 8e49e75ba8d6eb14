// SPDX-License-Identifier: MIT
#include "host/validate/audio_support.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace validate {

void clearFlushToZero() {
  constexpr unsigned kFlushToZero = 1u << 15;
  constexpr unsigned kDenormalsAreZero = 1u << 6;
  _mm_setcsr(_mm_getcsr() & ~(kFlushToZero | kDenormalsAreZero));
}

const std::vector<InputClass>& allInputClasses() {
  static const std::vector<InputClass> classes = {InputClass::noise, InputClass::silence, InputClass::floatMin,
                                                  InputClass::squareWithDc, InputClass::impulse};
  return classes;
}

const char* inputName(InputClass input) {
  switch (input) {
    case InputClass::noise:
      return "noise";
    case InputClass::silence:
      return "silence";
    case InputClass::floatMin:
      return "+-FLT_MIN";
    case InputClass::squareWithDc:
      return "square+DC";
    case InputClass::impulse:
      return "impulse";
  }
  return "?";
}

Channels::Channels(int channels, int frames)
    : frames_(frames),
      data_(static_cast<std::size_t>(std::max(channels, 0)),
            std::vector<float>(static_cast<std::size_t>(std::max(frames, 1)), 0.f)) {
  for (auto& channel : data_) pointers_.push_back(channel.data());
  // Hosts hand a valid array even to a plug-in without inputs.
  if (pointers_.empty()) pointers_.push_back(nullptr);
}

void Channels::fill(float value) {
  for (auto& channel : data_) std::fill(channel.begin(), channel.end(), value);
}

void generate(InputClass input, Channels& into, int frames, std::int64_t& position, std::mt19937& random) {
  std::uniform_real_distribution<float> noise(-1.f, 1.f);
  for (int c = 0; c < into.count(); ++c) {
    float* data = into.channel(c);
    for (int i = 0; i < frames; ++i) {
      const std::int64_t at = position + i;
      switch (input) {
        case InputClass::noise:
          data[i] = noise(random);
          break;
        case InputClass::silence:
          data[i] = 0.f;
          break;
        case InputClass::floatMin:
          data[i] = (at & 1) ? -FLT_MIN : FLT_MIN;
          break;
        // Full scale overall: a 0.5 square riding on 0.5 of DC.
        case InputClass::squareWithDc:
          data[i] = ((at / 64) & 1) ? 1.f : 0.f;
          break;
        case InputClass::impulse:
          data[i] = at == 0 ? 1.f : 0.f;
          break;
      }
    }
  }
  position += frames;
}

void OutputScan::scan(Channels& output, int frames) {
  for (int c = 0; c < output.count(); ++c) {
    const float* data = output.channel(c);
    for (int i = 0; i < frames; ++i) {
      const float x = data[i];
      if (!std::isfinite(x)) {
        ++nonFinite;
      } else {
        if (std::fpclassify(x) == FP_SUBNORMAL) ++subnormal;
        peak = std::max(peak, std::fabs(x));
      }
    }
    samples += frames;
  }
}

void OutputScan::add(const OutputScan& other) {
  samples += other.samples;
  nonFinite += other.nonFinite;
  subnormal += other.subnormal;
  peak = std::max(peak, other.peak);
}

std::string OutputScan::text() const {
  return "non-finite " + std::to_string(nonFinite) + ", subnormal " + std::to_string(subnormal) + " of " +
         std::to_string(samples) + " samples";
}

std::unique_ptr<vsthost::Plugin> openPlugin(TestContext& context, double rate, int block, vsthost::HostConfig config) {
  config.recordCalls = false;
  config.sampleRateAnswer = static_cast<float>(rate);
  config.blockSizeAnswer = block;
  std::string error;
  std::unique_ptr<vsthost::Plugin> plugin = vsthost::Plugin::load(context.plugin(), error, config);
  if (!plugin) {
    context.fail(error);
    return nullptr;
  }
  plugin->open();
  plugin->setSampleRate(static_cast<float>(rate));
  plugin->setBlockSize(block);
  return plugin;
}

std::unique_ptr<vsthost::Plugin> startPlugin(TestContext& context, double rate, int block, vsthost::HostConfig config) {
  std::unique_ptr<vsthost::Plugin> plugin = openPlugin(context, rate, block, config);
  if (plugin) plugin->resume();
  return plugin;
}

Processor::Processor(vsthost::Plugin& plugin, int maxFrames)
    : plugin_(plugin),
      in_(plugin.effect() ? plugin.effect()->numInputs : 0, maxFrames),
      out_(plugin.effect() ? plugin.effect()->numOutputs : 0, maxFrames) {}

void Processor::run(InputClass input, int frames) {
  generate(input, in_, frames, position_, random_);
  plugin_.processReplacing(in_.pointers(), out_.pointers(), frames);
  scan_.scan(out_, frames);
}

void randomizeParameters(vsthost::Plugin& plugin, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  const int params = plugin.effect() ? plugin.effect()->numParams : 0;
  for (int i = 0; i < params; ++i) plugin.setParameter(i, unit(random));
}

const std::vector<double>& matrixRates() {
  static const std::vector<double> rates = {8000,   11025,  22050,  32000,  44100,     48000,     88200,    96000,
                                            176400, 192000, 384000, 768000, 1234.5678, 12345.678, 123456.78};
  return rates;
}

std::string formatDouble(double value, int precision) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", precision, value);
  return text;
}

double dbOf(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -INFINITY; }

}  // namespace validate
