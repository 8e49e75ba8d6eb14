// SPDX-License-Identifier: MIT
// What the toolkit draws with on Windows: GDI device contexts over 32-bit
// device-independent bitmaps.
#pragma once

#include <windows.h>

#include <cstdint>

// The frame's pixels: a top-down 32-bit DIB section, selected for its whole
// life into one memory DC. A bitmap fits in one DC at a time, and drawing
// nests (a control's modal loop redraws the frame while its own context is
// open), so every drawing context is that one DC between SaveDC and RestoreDC.
struct GdiImage {
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  HBITMAP bitmap = nullptr;
  std::uint32_t* bits = nullptr;  // rows top to bottom, 0x00RRGGBB
  long width = 0;
  long height = 0;
};

using NativeDrawContext = HDC;
using NativeImage = GdiImage*;
using NativeBitmap = HBITMAP;
