// SPDX-License-Identifier: MIT
// Audio for the tests: the input classes a session feeds a plug-in, buffers
// in the shape the plug-in declares, and a scan of what comes out.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/lib/plugin.h"
#include "host/validate/test_context.h"

namespace validate {

// Hosts run their audio threads with denormals honoured more often than
// not, so a plug-in must not rely on the processor flushing them.
void clearFlushToZero();

enum class InputClass { noise, silence, floatMin, squareWithDc, impulse };
const std::vector<InputClass>& allInputClasses();
const char* inputName(InputClass input);

class Channels {
 public:
  Channels(int channels, int frames);
  float** pointers() { return pointers_.data(); }
  float* channel(int i) { return data_[static_cast<std::size_t>(i)].data(); }
  int count() const { return static_cast<int>(data_.size()); }
  int frames() const { return frames_; }
  void fill(float value);

 private:
  int frames_;
  std::vector<std::vector<float>> data_;
  std::vector<float*> pointers_;
};

// Writes `frames` of a continuing signal; `position` counts frames since it
// started, so an impulse lands once and a square keeps its phase.
void generate(InputClass input, Channels& into, int frames, std::int64_t& position, std::mt19937& random);

struct OutputScan {
  std::int64_t samples = 0;
  std::int64_t nonFinite = 0;
  std::int64_t subnormal = 0;
  float peak = 0;
  void scan(Channels& output, int frames);
  void add(const OutputScan& other);
  bool clean() const { return nonFinite == 0 && subnormal == 0; }
  std::string text() const;
};

// Loads the plug-in, opens it and sets rate and block size, without
// resuming. Reports the failure and returns null when it does not load.
std::unique_ptr<vsthost::Plugin> openPlugin(TestContext& context, double rate, int block,
                                            vsthost::HostConfig config = {});
// openPlugin and a resume.
std::unique_ptr<vsthost::Plugin> startPlugin(TestContext& context, double rate, int block,
                                             vsthost::HostConfig config = {});

// Buffers in the shape of one plug-in, with the scan of what it produced.
class Processor {
 public:
  Processor(vsthost::Plugin& plugin, int maxFrames);
  // Processes `frames` of `input` (replacing) and scans the output.
  void run(InputClass input, int frames);
  void runSilence(int frames) { run(InputClass::silence, frames); }
  Channels& in() { return in_; }
  Channels& out() { return out_; }
  OutputScan& scan() { return scan_; }
  std::mt19937& random() { return random_; }
  std::int64_t& position() { return position_; }

 private:
  vsthost::Plugin& plugin_;
  Channels in_;
  Channels out_;
  OutputScan scan_;
  std::mt19937 random_{12345};
  std::int64_t position_ = 0;
};

// Every parameter to a random value in 0..1.
void randomizeParameters(vsthost::Plugin& plugin, std::mt19937& random);

// The rates the audio family plays at, fractional ones last.
const std::vector<double>& matrixRates();

std::string formatDouble(double value, int precision = 3);
double dbOf(double linear);

}  // namespace validate
