// SPDX-License-Identifier: MIT
// The plug-in a fuzz target drives: loaded once per process from the path
// in VELTRIS_FUZZ_PLUGIN (or the one the build names), opened and resumed.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/lib/plugin.h"

namespace fuzzing {

inline std::unique_ptr<vsthost::Plugin> loadFuzzedPlugin() {
  const char* given = std::getenv("VELTRIS_FUZZ_PLUGIN");
  const std::string path = given && *given ? given : VELTRIS_FUZZ_DEFAULT_PLUGIN;
  // libFuzzer keeps reading the coverage counters of every library it has
  // seen; an instrumented plug-in unloaded between inputs would leave it
  // reading unmapped memory. Held here, every later load is the same library.
  static void* const held = ::dlopen((path.find('/') == std::string::npos ? "./" + path : path).c_str(),
                                     RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  (void)held;
  std::string error;
  vsthost::HostConfig config;
  config.recordCalls = false;
  auto plugin = vsthost::Plugin::load(path, error, config);
  if (!plugin) {
    std::fprintf(stderr, "fuzz: %s\n", error.c_str());
    std::exit(1);
  }
  plugin->open();
  plugin->setSampleRate(48000);
  plugin->setBlockSize(512);
  plugin->resume();
  return plugin;
}

// A fault of the plug-in, not of the input: stop so libFuzzer keeps the case.
inline void requireFinite(float** out, int channels, int frames) {
  for (int c = 0; c < channels; ++c) {
    for (int i = 0; i < frames; ++i) {
      if (!(out[c][i] - out[c][i] == 0.f)) {
        std::fprintf(stderr, "fuzz: non-finite output sample\n");
        std::abort();
      }
    }
  }
}

}  // namespace fuzzing
