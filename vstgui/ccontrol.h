// SPDX-License-Identifier: MIT
// A view with a value, a tag and a listener that hears of the user's changes.
#pragma once

#include "vstgui/cview.h"

// Drawing style bits of controls.
enum CControlStyle : long {
  kShadowText = 0x0004,
  k3DIn = 0x0080,
  k3DOut = 0x0100,
  kNoTextStyle = 0x0800,
  kNoDrawStyle = 0x1000,
  kNoFrame = 0x4000,
};

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
  // Non-zero when the listener has consumed a click with modifiers.
  virtual long controlModifierClicked(CDrawContext* /*context*/, CControl* /*control*/, long /*buttons*/) { return 0; }
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background);
  ~CControl() override = default;

  virtual void setValue(float newValue) { value = newValue; }
  virtual float getValue() const { return value; }
  float getMin() const { return vmin; }
  float getMax() const { return vmax; }
  float getDefaultValue() const { return defaultValue; }
  long getTag() const { return tag; }
  CControlListener* getListener() const { return listener; }

  // Dirty when the value differs from the one last drawn, or when marked.
  bool isDirty() const override;
  void setDirty(bool state = true) override;
  virtual void bounceValue();
  // The left button with Control alone resets to the default value.
  virtual bool checkDefaultValue(CDrawContext* context, long buttons);

  virtual void beginEdit();
  virtual void endEdit();
  void getMouseLocation(CDrawContext* context, CPoint& point);
  // Keeps the window drawn and the host alive during a modal loop.
  void doIdleStuff();

  bool isTypeOf(const char* name) const override;

 protected:
  // The background as the toolkit's text controls draw it: the bitmap from
  // backOffset on, or a filled box with an outline unless a frame style says otherwise.
  void drawBackground(CDrawContext* context, long style, const CColor& backColor, const CColor& frameColor);
  // Stores a setting and marks the control for redrawing when it changed.
  template <typename T>
  void updateSetting(T& setting, const T& newValue) {
    if (newValue != setting) {
      setting = newValue;
      setDirty(true);
    }
  }

  CControlListener* listener;
  long tag;
  float value = 0.0f;
  float oldValue = 0.0f;  // the value last drawn
  float vmin = 0.0f;
  float vmax = 1.0f;
  float defaultValue = 0.5f;
  CPoint backOffset;
};
