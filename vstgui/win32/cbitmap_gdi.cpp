// Bitmaps from the module's resource section, found by number through the
// module handle, and copied with BitBlt.
#include <algorithm>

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

void copyBitmap(CDrawContext* context, HBITMAP bitmap, long width, long height, const CRect& rect, const CPoint& offset,
                bool keyed) {
  if (context == nullptr || bitmap == nullptr || context->getNative() == nullptr) return;
  // Only what lies inside the bitmap is copied; beyond its edges the target keeps its pixels.
  const long w = std::min(rect.width(), width - offset.h);
  const long h = std::min(rect.height(), height - offset.v);
  if (w <= 0 || h <= 0 || offset.h < 0 || offset.v < 0) return;
  HDC target = context->getNative();
  HDC source = CreateCompatibleDC(target);
  if (source == nullptr) return;
  HGDIOBJ previous = SelectObject(source, bitmap);
  const int x = static_cast<int>(rect.left), y = static_cast<int>(rect.top);
  const int cx = static_cast<int>(w), cy = static_cast<int>(h);
  const int sx = static_cast<int>(offset.h), sy = static_cast<int>(offset.v);
  if (keyed) {
    TransparentBlt(target, x, y, cx, cy, source, sx, sy, cx, cy, kTransparentKey);
  } else {
    BitBlt(target, x, y, cx, cy, source, sx, sy, SRCCOPY);
  }
  SelectObject(source, previous);
  DeleteDC(source);
}

}  // namespace

CBitmap::CBitmap(long id) : resourceID(id) {
  auto* bitmap =
      static_cast<HBITMAP>(LoadImageW(static_cast<HINSTANCE>(moduleInstance), MAKEINTRESOURCEW(static_cast<WORD>(id)),
                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return;
  BITMAP header{};
  if (GetObjectW(bitmap, sizeof header, &header) == 0 || header.bmWidth <= 0 || header.bmHeight <= 0 ||
      !readPixels(bitmap, header.bmWidth, header.bmHeight, pixels)) {
    pixels.clear();
    DeleteObject(bitmap);
    return;
  }
  opaque = bitmap;
  width = header.bmWidth;
  height = header.bmHeight;
}

CBitmap::~CBitmap() {
  if (opaque != nullptr) DeleteObject(opaque);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  copyBitmap(context, opaque, width, height, rect, offset, false);
}

// GDI keys the colour out while copying, so no second bitmap is kept.
void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  copyBitmap(context, opaque, width, height, rect, offset, true);
}
