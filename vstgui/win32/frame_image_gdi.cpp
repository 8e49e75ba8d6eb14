// SPDX-License-Identifier: MIT
#include "vstgui/frame_image.h"

#include <new>

NativeImage createFrameImage(long width, long height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* image = new (std::nothrow) GdiImage;
  if (image == nullptr) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom, like every other image here
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  image->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  image->dc = CreateCompatibleDC(nullptr);
  if (image->bitmap == nullptr || bits == nullptr || image->dc == nullptr) {
    if (image->dc != nullptr) DeleteDC(image->dc);
    if (image->bitmap != nullptr) DeleteObject(image->bitmap);
    delete image;
    return nullptr;
  }
  image->previous = SelectObject(image->dc, image->bitmap);
  image->bits = static_cast<std::uint32_t*>(bits);
  image->width = width;
  image->height = height;
  return image;
}

void destroyFrameImage(NativeImage image) {
  if (image == nullptr) return;
  // The bitmap goes back out of the DC before either is deleted; GDI leaks it otherwise.
  SelectObject(image->dc, image->previous);
  DeleteDC(image->dc);
  DeleteObject(image->bitmap);
  delete image;
}

NativeDrawContext beginImageDrawing(NativeImage image) {
  SaveDC(image->dc);
  return image->dc;
}

void endImageDrawing(NativeDrawContext dc) { RestoreDC(dc, -1); }

void flushFrameImage(NativeImage /*image*/) { GdiFlush(); }

bool writeFrameImagePng(NativeImage /*image*/, const char* /*path*/) { return false; }
