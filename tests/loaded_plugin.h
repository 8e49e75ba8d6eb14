// SPDX-License-Identifier: MIT
// Loads the built plug-in the way a host does, for tests that check what a
// host can observe through the binary interface.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/lib/plugin.h"

namespace testing_support {

inline std::unique_ptr<vsthost::Plugin> loadVeltris(vsthost::HostConfig config = {}) {
  std::string error;
  auto plugin = vsthost::Plugin::load(VELTRIS_PLUGIN_PATH, error, config);
  EXPECT_TRUE(plugin) << error;
  if (plugin) plugin->open();
  return plugin;
}

// Two channels of audio with the pointer arrays that the processing calls take.
struct StereoBuffer {
  explicit StereoBuffer(std::size_t frames, float fill = 0.0f) : left(frames, fill), right(frames, fill) {}
  float** channels() {
    pointers[0] = left.data();
    pointers[1] = right.data();
    return pointers;
  }
  std::size_t size() const { return left.size(); }
  std::vector<float> left;
  std::vector<float> right;
  float* pointers[2] = {nullptr, nullptr};
};

// Deterministic noise in -amplitude..amplitude.
inline StereoBuffer noise(std::size_t frames, float amplitude = 0.5f, unsigned seed = 1) {
  StereoBuffer buffer(frames);
  unsigned state = seed * 2654435761u + 1;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return (static_cast<float>(state >> 8) / 8388608.0f - 1.0f) * amplitude;
  };
  for (std::size_t i = 0; i < frames; ++i) {
    buffer.left[i] = next();
    buffer.right[i] = next();
  }
  return buffer;
}

// Runs `input` through the plug-in in blocks of `block` frames, replacing.
inline StereoBuffer render(vsthost::Plugin& plugin, StereoBuffer input, int block) {
  StereoBuffer output(input.size());
  for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(block)) {
    const auto frames = static_cast<vst2::int32>(std::min<std::size_t>(block, input.size() - at));
    float* in[2] = {input.left.data() + at, input.right.data() + at};
    float* out[2] = {output.left.data() + at, output.right.data() + at};
    plugin.processReplacing(in, out, frames);
  }
  return output;
}

}  // namespace testing_support
