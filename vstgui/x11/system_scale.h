// SPDX-License-Identifier: MIT
// Where the desktop on X11 says how large to draw: the Xft.dpi resource that
// desktops load into the screen's RESOURCE_MANAGER (96 dots an inch is 1x),
// else the scale that GTK and Qt applications are told in their environment.
#pragma once

#include <string>

namespace vstgui::x11 {

// The scale of an Xft.dpi line in a resource string (the property's text), or
// 0 when it has none that reads as a positive number.
double scaleFromResources(const std::string& resources);
// GDK_SCALE, else QT_SCALE_FACTOR, as their values read (either may be null);
// 0 when neither is a positive number.
double scaleFromEnvironment(const char* gdkScale, const char* qtScaleFactor);

}  // namespace vstgui::x11
