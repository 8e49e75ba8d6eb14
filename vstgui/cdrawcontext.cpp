// SPDX-License-Identifier: MIT
// What every platform's drawing context shares: the pointer and the pen.
#include "vstgui/cdrawcontext.h"

#include <algorithm>
#include <cmath>

namespace {
// Pixel sizes of the toolkit's font numbers, chosen to sit in small boxes.
constexpr long kFontSizes[] = {12, 18, 14, 12, 10, 9, 8, 12};
}  // namespace

CDrawContext::CDrawContext(NativeDrawContext context, PointerSource* pointerSource)
    : native(context), pointer(pointerSource) {
  setFont(kNormalFont);
}

long CDrawContext::getMouseButtons() { return pointer != nullptr ? pointer->mouseButtons() : 0; }

void CDrawContext::getMouseLocation(CPoint& point) {
  const CPoint device = pointer != nullptr ? pointer->mouseLocation() : CPoint(0, 0);
  point = CPoint(fromDevice(device.h, scale), fromDevice(device.v, scale));
}

void CDrawContext::setScale(double factor) {
  scale = roundedScale(factor);
  setFont(kNormalFont, fontSize, fontFace);  // the platform's font at the new size
}

long CDrawContext::toDevice(long coordinate) const {
  return scale == 1.0 ? coordinate : std::lround(static_cast<double>(coordinate) * scale);
}

CRect CDrawContext::toDevice(const CRect& rect) const {
  return CRect(toDevice(rect.left), toDevice(rect.top), toDevice(rect.right), toDevice(rect.bottom));
}

long CDrawContext::lineWidth() const { return std::max(1L, std::lround(scale)); }

long CDrawContext::deviceFontSize() const { return std::lround(static_cast<double>(fontSize) * scale); }

double roundedScale(double factor) {
  if (!(factor == factor)) return 1.0;
  return std::round(std::clamp(factor, kMinScale, kMaxScale) * 4.0) / 4.0;
}

long fromDevice(long devicePixel, double scale) {
  return scale == 1.0 ? devicePixel : static_cast<long>(std::floor(static_cast<double>(devicePixel) / scale));
}

void CDrawContext::waitForInput(int milliseconds) {
  if (pointer != nullptr) pointer->waitForInput(milliseconds);
}

void CDrawContext::moveTo(const CPoint& point) { pen = point; }

long CDrawContext::fontPixelSize(long fontID) {
  if (fontID < kSystemFont || fontID > kSymbolFont) fontID = kNormalFont;
  return kFontSizes[fontID];
}
