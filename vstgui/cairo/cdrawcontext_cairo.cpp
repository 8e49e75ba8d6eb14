#include "vstgui/cdrawcontext.h"

#include <cmath>

namespace {
constexpr const char* kSansFamily = "sans-serif";
}  // namespace

void CDrawContext::setSource(const CColor& color) {
  cairo_set_source_rgba(native, color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0);
}

void CDrawContext::fillRect(const CRect& rect) {
  setSource(fillColor);
  cairo_rectangle(native, static_cast<double>(rect.left), static_cast<double>(rect.top),
                  static_cast<double>(rect.width()), static_cast<double>(rect.height()));
  cairo_fill(native);
}

void CDrawContext::drawRect(const CRect& rect) {
  // Through pixel centres, so that the one-pixel outline stays inside the rectangle.
  setSource(frameColor);
  cairo_set_line_width(native, 1.0);
  cairo_rectangle(native, static_cast<double>(rect.left) + 0.5, static_cast<double>(rect.top) + 0.5,
                  static_cast<double>(rect.width()) - 1.0, static_cast<double>(rect.height()) - 1.0);
  cairo_stroke(native);
}

void CDrawContext::lineTo(const CPoint& point) {
  setSource(frameColor);
  cairo_set_line_width(native, 1.0);
  cairo_set_line_cap(native, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(native, static_cast<double>(pen.h) + 0.5, static_cast<double>(pen.v) + 0.5);
  cairo_line_to(native, static_cast<double>(point.h) + 0.5, static_cast<double>(point.v) + 0.5);
  cairo_stroke(native);
  pen = point;
}

void CDrawContext::setClipRect(const CRect& rect) {
  clip = rect;
  cairo_reset_clip(native);
  cairo_rectangle(native, static_cast<double>(rect.left), static_cast<double>(rect.top),
                  static_cast<double>(rect.width()), static_cast<double>(rect.height()));
  cairo_clip(native);
}

void CDrawContext::setFont(long fontID, long size, long face) {
  fontSize = size > 0 ? size : fontPixelSize(fontID);
  fontFace = face;
  cairo_select_font_face(native, kSansFamily,
                         (face & kItalicFace) != 0 ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         (face & kBoldFace) != 0 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(native, static_cast<double>(fontSize));
}

double CDrawContext::getStringWidth(const char* text) {
  cairo_text_extents_t extents;
  cairo_text_extents(native, text, &extents);
  return extents.x_advance;
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, long align) {
  if (text == nullptr) return;
  if (opaque) fillRect(rect);
  cairo_font_extents_t font;
  cairo_font_extents(native, &font);
  const double width = getStringWidth(text);
  double x = static_cast<double>(rect.left);
  if (align == kCenterText) {
    x += (static_cast<double>(rect.width()) - width) / 2.0;
  } else if (align == kRightText) {
    x = static_cast<double>(rect.right) - width;
  }
  double y = static_cast<double>(rect.top) + (static_cast<double>(rect.height()) - (font.ascent + font.descent)) / 2.0 +
             font.ascent;
  setSource(fontColor);
  x = std::round(x);
  y = std::round(y);
  cairo_move_to(native, x, y);
  cairo_show_text(native, text);
  if ((fontFace & kUnderlineFace) != 0) {
    cairo_set_line_width(native, 1.0);
    cairo_move_to(native, x, y + 1.5);
    cairo_line_to(native, x + width, y + 1.5);
    cairo_stroke(native);
  }
}
