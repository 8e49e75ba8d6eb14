// SPDX-License-Identifier: MIT
// A number box: shows a value as text over a bitmap and changes it when the
// user drags across it (right or up increases), finely with Shift.
#pragma once

#include "vstgui/ccontrol.h"
#include "vstgui/cdrawcontext.h"

class CParamDisplayControl : public CControl {
 public:
  using StringConvert = void (*)(float value, char* text);
  using StringConvertWithData = void (*)(float value, char* text, void* userData);
  using String2FloatConvert = void (*)(char* text, float& value);

  CParamDisplayControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background, long style);
  ~CParamDisplayControl() override = default;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, long buttons = -1) override;
  // Each notch moves the value by 1/100 of the range (with Shift, by that
  // over the fine factor) as an edit of its own.
  bool onWheel(CDrawContext* context, const CPoint& where, long notches, long buttons) override;
  bool isTypeOf(const char* name) const override;

  virtual void setFont(long font);
  virtual void setFontColor(const CColor& color);
  virtual void setBackColor(const CColor& color);
  virtual void setFrameColor(const CColor& color);
  virtual void setShadowColor(const CColor& color);
  virtual void setHoriAlign(long align);
  virtual void setStringConvert(StringConvertWithData convert, void* data);
  virtual void setStringConvert(StringConvert convert);
  virtual void setString2FloatConvert(String2FloatConvert convert);
  virtual void setStyle(long newStyle);
  virtual void setTxtFace(long face);
  virtual void setTextTransparency(bool transparent);
  virtual void setFineFactor(float factor);
  virtual float getFineFactor() const;

  long getFont() const { return fontID; }
  CColor getFontColor() const { return fontColor; }
  long getStyle() const { return style; }

 private:
  static constexpr float kDragRange = 400.0f;  // pixels for the whole range
  static constexpr float kWheelNotchesPerRange = 100.0f;
  float dragRange(long buttons) const;

  StringConvert stringConvert = nullptr;
  StringConvertWithData stringConvert2 = nullptr;
  String2FloatConvert string2FloatConvert = nullptr;
  void* userData = nullptr;
  long horiTxtAlign = kCenterText;
  long style;
  long fontID = kNormalFont;
  long txtFace = kNormalFace;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kBlackCColor;
  CColor shadowColor = kRedCColor;
  bool bTextTransparencyEnabled = true;
  float fineFactor = 50.0f;
};
