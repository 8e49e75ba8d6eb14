// SPDX-License-Identifier: MIT
#include "vstgui/ccontrol.h"

#include <cstring>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"

CControl::CControl(const CRect& viewSize, CControlListener* controlListener, long controlTag, CBitmap* bitmap)
    : CView(viewSize), listener(controlListener), tag(controlTag) {
  if (bitmap != nullptr) setBackground(bitmap);
}

bool CControl::isDirty() const { return dirty || value != oldValue; }

void CControl::setDirty(bool state) {
  CView::setDirty(state);
  if (!state) oldValue = value;
}

void CControl::bounceValue() {
  if (value > vmax) {
    value = vmax;
  } else if (value < vmin) {
    value = vmin;
  }
}

bool CControl::checkDefaultValue(CDrawContext* context, long buttons) {
  if (buttons != (kControl | kLButton)) return false;
  beginEdit();
  value = defaultValue;
  if (isDirty() && listener != nullptr) listener->valueChanged(context, this);
  endEdit();
  return true;
}

void CControl::beginEdit() {
  if (frame != nullptr) {
    frame->setFocusView(this);
    frame->beginEdit(tag);
  }
}

void CControl::endEdit() {
  if (frame != nullptr) frame->endEdit(tag);
}

void CControl::getMouseLocation(CDrawContext* context, CPoint& point) {
  if (context != nullptr) context->getMouseLocation(point);
}

void CControl::doIdleStuff() {
  if (frame != nullptr) frame->doIdleStuff();
}

bool CControl::isTypeOf(const char* name) const { return std::strcmp(name, "CControl") == 0 || CView::isTypeOf(name); }

void CControl::drawBackground(CDrawContext* context, long style, const CColor& backColor, const CColor& frameColor) {
  if (background != nullptr) {
    if (transparencyEnabled) {
      background->drawTransparent(context, size, backOffset);
    } else {
      background->draw(context, size, backOffset);
    }
  } else if (!transparencyEnabled) {
    context->setFillColor(backColor);
    context->fillRect(size);
    if ((style & (k3DIn | k3DOut | kNoFrame)) == 0) {
      context->setFrameColor(frameColor);
      context->drawRect(size);
    }
  }
}
