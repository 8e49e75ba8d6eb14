// SPDX-License-Identifier: MIT
// Bitmaps from the module's resource section, found by number through the
// module handle, and copied with BitBlt, or StretchBlt where the art is not
// at the context's scale.
#include <algorithm>
#include <cmath>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/module.h"

namespace {

constexpr COLORREF kTransparentKey = RGB(255, 0, 255);

// The bitmap's pixels as the other platforms hold them: 0xAARRGGBB, rows top to bottom.
bool readPixels(HBITMAP bitmap, long width, long height, std::vector<std::uint32_t>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != height) return false;
  for (auto& p : pixels) p |= 0xFF000000u;
  return true;
}

}  // namespace

bool CBitmap::loadVariant(long id, Variant& variant) {
  auto* bitmap =
      static_cast<HBITMAP>(LoadImageW(static_cast<HINSTANCE>(moduleInstance), MAKEINTRESOURCEW(static_cast<WORD>(id)),
                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return false;
  BITMAP header{};
  if (GetObjectW(bitmap, sizeof header, &header) == 0 || header.bmWidth <= 0 || header.bmHeight <= 0 ||
      !readPixels(bitmap, header.bmWidth, header.bmHeight, variant.pixels)) {
    variant.pixels.clear();
    DeleteObject(bitmap);
    return false;
  }
  variant.opaque = bitmap;
  variant.width = header.bmWidth;
  variant.height = header.bmHeight;
  return true;
}

void CBitmap::releaseVariant(Variant& variant) {
  if (variant.opaque != nullptr) DeleteObject(variant.opaque);
  variant.opaque = nullptr;
}

// GDI keys the colour out while copying, so no second bitmap is kept.
void CBitmap::paint(CDrawContext* context, Variant& variant, int factor, bool keyed, const CRect& rect,
                    const CPoint& offset) {
  if (variant.opaque == nullptr || context->getNative() == nullptr) return;
  const double scale = context->getScale();
  const CRect target = context->toDevice(rect);
  // In the art's pixels: only what lies inside it is copied; beyond its edges
  // the target keeps its pixels.
  const long sx = offset.h * factor;
  const long sy = offset.v * factor;
  const bool exact = scale == static_cast<double>(factor);
  const long sw = std::min(exact ? target.width() : std::lround(rect.width() * factor), variant.width - sx);
  const long sh = std::min(exact ? target.height() : std::lround(rect.height() * factor), variant.height - sy);
  if (sw <= 0 || sh <= 0 || sx < 0 || sy < 0) return;
  const long dw = exact ? sw : std::lround(static_cast<double>(sw) * scale / factor);
  const long dh = exact ? sh : std::lround(static_cast<double>(sh) * scale / factor);
  HDC targetDc = context->getNative();
  HDC source = CreateCompatibleDC(targetDc);
  if (source == nullptr) return;
  HGDIOBJ previous = SelectObject(source, variant.opaque);
  const int x = static_cast<int>(target.left), y = static_cast<int>(target.top);
  if (keyed) {
    TransparentBlt(targetDc, x, y, static_cast<int>(dw), static_cast<int>(dh), source, static_cast<int>(sx),
                   static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh), kTransparentKey);
  } else if (exact) {
    BitBlt(targetDc, x, y, static_cast<int>(sw), static_cast<int>(sh), source, static_cast<int>(sx),
           static_cast<int>(sy), SRCCOPY);
  } else {
    // HALFTONE averages the art's pixels under each target pixel: a smooth shrink.
    const int oldMode = SetStretchBltMode(targetDc, HALFTONE);
    POINT oldOrigin{};
    SetBrushOrgEx(targetDc, 0, 0, &oldOrigin);
    StretchBlt(targetDc, x, y, static_cast<int>(dw), static_cast<int>(dh), source, static_cast<int>(sx),
               static_cast<int>(sy), static_cast<int>(sw), static_cast<int>(sh), SRCCOPY);
    SetBrushOrgEx(targetDc, oldOrigin.x, oldOrigin.y, nullptr);
    SetStretchBltMode(targetDc, oldMode);
  }
  SelectObject(source, previous);
  DeleteDC(source);
}
