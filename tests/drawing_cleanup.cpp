// SPDX-License-Identifier: MIT
// Once every test of a binary has run: hands back what cairo and fontconfig
// keep for the whole process (font caches), so that the leak checker sees
// only what the code under test left behind. The plug-in itself never does
// this: inside a host those libraries belong to the host as well.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class DrawingLibraries : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new DrawingLibraries);

}  // namespace
