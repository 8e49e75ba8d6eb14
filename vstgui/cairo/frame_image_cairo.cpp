// SPDX-License-Identifier: MIT
#include "vstgui/frame_image.h"

NativeImage createFrameImage(long width, long height) {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  return image;
}

void destroyFrameImage(NativeImage image) {
  if (image != nullptr) cairo_surface_destroy(image);
}

NativeDrawContext beginImageDrawing(NativeImage image) { return cairo_create(image); }

void endImageDrawing(NativeDrawContext context) { cairo_destroy(context); }

void flushFrameImage(NativeImage image) { cairo_surface_flush(image); }

bool writeFrameImagePng(NativeImage image, const char* path) {
  return cairo_surface_write_to_png(image, path) == CAIRO_STATUS_SUCCESS;
}
