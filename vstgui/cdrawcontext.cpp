// What every platform's drawing context shares: the pointer and the pen.
#include "vstgui/cdrawcontext.h"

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
  point = pointer != nullptr ? pointer->mouseLocation() : CPoint(0, 0);
}

void CDrawContext::waitForInput(int milliseconds) {
  if (pointer != nullptr) pointer->waitForInput(milliseconds);
}

void CDrawContext::moveTo(const CPoint& point) { pen = point; }

long CDrawContext::fontPixelSize(long fontID) {
  if (fontID < kSystemFont || fontID > kSymbolFont) fontID = kNormalFont;
  return kFontSizes[fontID];
}
