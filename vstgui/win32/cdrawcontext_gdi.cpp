// Drawing with GDI. Every object a call creates is deleted before it returns,
// so a context leaves its DC as it found it, apart from the clip.
#include <string>

#include "vstgui/cdrawcontext.h"
#include "vstgui/win32/gdi_text.h"

namespace {

COLORREF colourOf(const CColor& color) { return RGB(color.red, color.green, color.blue); }

// Puts an object into the DC for one scope and takes it out and deletes it after.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, previous_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_;
};

RECT rectOf(const CRect& rect) {
  return RECT{static_cast<LONG>(rect.left), static_cast<LONG>(rect.top), static_cast<LONG>(rect.right),
              static_cast<LONG>(rect.bottom)};
}

}  // namespace

void CDrawContext::fillRect(const CRect& rect) {
  if (native == nullptr) return;
  HBRUSH brush = CreateSolidBrush(colourOf(fillColor));
  if (brush == nullptr) return;
  const RECT r = rectOf(rect);
  FillRect(native, &r, brush);
  DeleteObject(brush);
}

void CDrawContext::drawRect(const CRect& rect) {
  if (native == nullptr || rect.width() <= 0 || rect.height() <= 0) return;
  // GDI's Rectangle keeps its one-pixel outline inside right and bottom, as the toolkit wants.
  Selected stroke(native, CreatePen(PS_SOLID, 1, colourOf(frameColor)));
  HGDIOBJ previousBrush = SelectObject(native, GetStockObject(NULL_BRUSH));
  Rectangle(native, static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
            static_cast<int>(rect.bottom));
  SelectObject(native, previousBrush);
}

void CDrawContext::lineTo(const CPoint& point) {
  if (native != nullptr) {
    Selected stroke(native, CreatePen(PS_SOLID, 1, colourOf(frameColor)));
    MoveToEx(native, static_cast<int>(pen.h), static_cast<int>(pen.v), nullptr);
    LineTo(native, static_cast<int>(point.h), static_cast<int>(point.v));
    // GDI leaves out the last pixel of a line; the toolkit's lines include both ends.
    SetPixel(native, static_cast<int>(point.h), static_cast<int>(point.v), colourOf(frameColor));
  }
  pen = point;
}

void CDrawContext::setClipRect(const CRect& rect) {
  clip = rect;
  if (native == nullptr) return;
  HRGN region = CreateRectRgn(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                              static_cast<int>(rect.bottom));
  if (region == nullptr) return;
  SelectClipRgn(native, region);  // the DC keeps a copy
  DeleteObject(region);
}

void CDrawContext::setFont(long fontID, long size, long face) {
  fontSize = size > 0 ? size : fontPixelSize(fontID);
  fontFace = face;
}

double CDrawContext::getStringWidth(const char* text) {
  if (native == nullptr || text == nullptr) return 0.0;
  const std::wstring wide = vstgui::win32::widen(text);
  Selected font(native, vstgui::win32::createToolkitFont(fontSize, fontFace));
  SIZE extent{};
  GetTextExtentPoint32W(native, wide.c_str(), static_cast<int>(wide.size()), &extent);
  return static_cast<double>(extent.cx);
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, long align) {
  if (native == nullptr || text == nullptr) return;
  if (opaque) fillRect(rect);
  const std::wstring wide = vstgui::win32::widen(text);
  Selected font(native, vstgui::win32::createToolkitFont(fontSize, fontFace));
  const int oldMode = SetBkMode(native, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(native, colourOf(fontColor));
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
  format |= align == kCenterText ? DT_CENTER : align == kRightText ? DT_RIGHT : DT_LEFT;
  RECT r = rectOf(rect);
  DrawTextW(native, wide.c_str(), static_cast<int>(wide.size()), &r, format);
  SetTextColor(native, oldColour);
  SetBkMode(native, oldMode);
}
