// SPDX-License-Identifier: MIT
// Text in GDI terms for the drawing context and the pop-up list alike.
#pragma once

#include <windows.h>

#include <string>

namespace vstgui::win32 {

// The toolkit's texts are UTF-8; GDI's wide calls take UTF-16.
std::wstring widen(const char* text);
// A sans-serif font whose em is `pixelSize` pixels, as the toolkit sizes fonts
// elsewhere; the caller deletes it.
HFONT createToolkitFont(long pixelSize, long face);

}  // namespace vstgui::win32
