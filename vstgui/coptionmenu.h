// SPDX-License-Identifier: MIT
// A control that shows the current one of its text entries and offers all of
// them in a pop-up list when clicked.
#pragma once

#include <string>
#include <vector>

#include "vstgui/ccontrol.h"
#include "vstgui/cdrawcontext.h"

class COptionMenu : public CControl {
 public:
  COptionMenu(const CRect& size, CControlListener* listener, long tag, CBitmap* background = nullptr,
              CBitmap* bgWhenClick = nullptr, long style = 0);
  ~COptionMenu() override;

  // Appends at -1 (or out of range); the first entry becomes the current one.
  bool addEntry(const char* text, long index = -1);
  long getNbEntries() const { return static_cast<long>(entries.size()); }
  const char* getEntry(long index) const;
  // The selected entry's index from 0.
  long getCurrent(long index = 0, bool countSeparator = true) const;
  bool setCurrent(long index);

  void setFont(long font) { fontID = font; }
  void setFontColor(const CColor& color) { fontColor = color; }
  void setBackColor(const CColor& color) { backColor = color; }
  void setFrameColor(const CColor& color) { frameColor = color; }
  void setStyle(long newStyle) { style = newStyle; }

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
  // Each notch chooses the next entry (away from the user) or the previous
  // one, as a choice from the list would; nothing past either end.
  bool onWheel(CDrawContext* context, const CPoint& where, long notches, long buttons) override;
  bool isTypeOf(const char* name) const override;

 private:
  // What a choice from the list does: one edit that sets the entry and tells the listener.
  void choose(CDrawContext* context, long index);

  std::vector<std::string> entries;
  CBitmap* bgWhenClick;
  long style;
  long fontID = kNormalFont;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kBlackCColor;
};
