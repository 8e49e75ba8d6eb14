// SPDX-License-Identifier: MIT
#include "vstgui/coptionmenu.h"

#include <cmath>
#include <cstring>

#include "vstgui/cbitmap.h"
#include "vstgui/cframe.h"

COptionMenu::COptionMenu(const CRect& viewSize, CControlListener* controlListener, long controlTag, CBitmap* bitmap,
                         CBitmap* clickBitmap, long menuStyle)
    : CControl(viewSize, controlListener, controlTag, bitmap), bgWhenClick(clickBitmap), style(menuStyle) {
  if (bgWhenClick != nullptr) bgWhenClick->remember();
  value = 0.0f;
}

COptionMenu::~COptionMenu() {
  if (bgWhenClick != nullptr) bgWhenClick->forget();
}

bool COptionMenu::addEntry(const char* text, long index) {
  if (text == nullptr) return false;
  if (index < 0 || index >= getNbEntries()) {
    entries.emplace_back(text);
  } else {
    entries.insert(entries.begin() + index, text);
  }
  if (entries.size() == 1) value = 0.0f;
  setDirty(true);
  return true;
}

const char* COptionMenu::getEntry(long index) const {
  return index >= 0 && index < getNbEntries() ? entries[static_cast<std::size_t>(index)].c_str() : nullptr;
}

long COptionMenu::getCurrent(long /*index*/, bool /*countSeparator*/) const {
  if (entries.empty() || !(value >= 0.0f)) return 0;
  const long current = static_cast<long>(value);
  return current < getNbEntries() ? current : getNbEntries() - 1;
}

bool COptionMenu::setCurrent(long index) {
  if (index < 0 || index >= getNbEntries()) return false;
  value = static_cast<float>(index);
  return true;
}

void COptionMenu::draw(CDrawContext* context) {
  setDirty(false);
  if ((style & kNoDrawStyle) != 0) return;
  drawBackground(context, style, backColor, frameColor);
  if ((style & kNoTextStyle) != 0) return;
  const char* text = getEntry(getCurrent());
  if (text == nullptr) return;
  CRect oldClip;
  context->getClipRect(oldClip);
  CRect clip = size;
  clip.bound(oldClip);
  context->setClipRect(clip);
  context->setFont(fontID);
  context->setFontColor(fontColor);
  context->drawString(text, size, false, kCenterText);
  context->setClipRect(oldClip);
}

void COptionMenu::mouse(CDrawContext* context, CPoint& /*where*/, long buttons) {
  if (!mouseEnabled || frame == nullptr || entries.empty()) return;
  if (buttons == -1) buttons = context->getMouseButtons();
  if ((buttons & kLButton) == 0) return;

  PopupRequest request;
  request.anchor = size;
  request.entries = entries;
  request.current = static_cast<int>(getCurrent());
  request.fontSize = 12;
  CFrame* owner = frame;
  request.keepAlive = [owner] { owner->doIdleStuff(); };
  const int choice = frame->popupList(request);
  if (choice < 0 || choice >= static_cast<int>(entries.size())) return;
  choose(context, choice);
}

void COptionMenu::choose(CDrawContext* context, long index) {
  beginEdit();
  value = static_cast<float>(index);
  setDirty(true);
  if (listener != nullptr) listener->valueChanged(context, this);
  endEdit();
}

bool COptionMenu::onWheel(CDrawContext* context, const CPoint& /*where*/, long notches, long /*buttons*/) {
  if (!mouseEnabled || entries.empty()) return false;
  const long direction = notches > 0 ? 1 : -1;
  for (long left = notches > 0 ? notches : -notches; left > 0; --left) {
    const long next = getCurrent() + direction;
    if (next < 0 || next >= getNbEntries()) break;
    choose(context, next);
  }
  return true;
}

bool COptionMenu::isTypeOf(const char* name) const {
  return std::strcmp(name, "COptionMenu") == 0 || CControl::isTypeOf(name);
}
