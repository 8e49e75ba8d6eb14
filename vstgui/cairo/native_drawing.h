// SPDX-License-Identifier: MIT
// What the toolkit draws with on this platform: cairo contexts over image surfaces.
#pragma once

#include <cairo.h>

using NativeDrawContext = cairo_t*;
using NativeImage = cairo_surface_t*;
using NativeBitmap = cairo_surface_t*;
