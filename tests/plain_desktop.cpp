// SPDX-License-Identifier: MIT
// The editor draws at the scale the desktop asks for. The tests that look at
// its pixels and sizes at 1x must not see the desktop of whoever runs them,
// so these test programs run as on a desktop that asks for nothing (the X11
// tests bring a server of their own).
#include <cstdlib>
#include <initializer_list>

namespace {

struct PlainDesktop {
  PlainDesktop() {
    for (const char* name : {"DISPLAY", "GDK_SCALE", "QT_SCALE_FACTOR"}) unsetenv(name);
  }
};

const PlainDesktop plainDesktop;

}  // namespace
