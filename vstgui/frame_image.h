// SPDX-License-Identifier: MIT
// The frame's pixels in memory, in the platform's own drawing terms: views draw
// into it, and the window shows it.
#pragma once

#include "native_drawing.h"

// Null when the platform cannot make an image of that size.
NativeImage createFrameImage(long width, long height);
void destroyFrameImage(NativeImage image);
// A drawing context over the image, to be handed back with endImageDrawing.
NativeDrawContext beginImageDrawing(NativeImage image);
void endImageDrawing(NativeDrawContext context);
// Makes whatever was drawn visible to readers of the pixels.
void flushFrameImage(NativeImage image);
// False when the platform has no PNG writer or the file cannot be written.
bool writeFrameImagePng(NativeImage image, const char* path);
