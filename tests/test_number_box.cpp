// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/cparam_display_control.h"
#include "tests/scripted_pointer.h"
#include "vstgui/cbitmap.h"
#include "vstgui/cframe.h"

namespace {

class RecordingListener : public CControlListener {
 public:
  void valueChanged(CDrawContext*, CControl* control) override { values.push_back(control->getValue()); }
  long controlModifierClicked(CDrawContext*, CControl*, long) override { return consumeModifiers; }
  std::vector<float> values;
  long consumeModifiers = 0;
};

// A frame without window or editor around one box at (10, 10).
struct BoxFixture {
  explicit BoxFixture(float start = 0.0f, long style = kNoFrame) : frame(CRect(0, 0, 80, 40), nullptr, nullptr) {
    box = new CParamDisplayControl(CRect(10, 10, 64, 28), &listener, 7, nullptr, style);
    box->setValue(start);
    frame.addView(box);
    frame.redraw(true);
  }
  // Presses at the box's centre with `buttons`, then replays `moves`.
  void drag(long buttons, std::vector<PointerStep> moves) {
    ScriptedPointer pointer(std::move(moves));
    frame.mouseDown(CPoint(37, 19), buttons, &pointer);
  }
  RecordingListener listener;
  CFrame frame;
  CParamDisplayControl* box;
};

std::vector<PointerStep> path(long buttons, std::vector<CPoint> offsets) {
  std::vector<PointerStep> steps;
  for (const CPoint& o : offsets) steps.push_back({buttons, CPoint(37 + o.h, 19 + o.v)});
  steps.push_back({0, steps.empty() ? CPoint(37, 19) : steps.back().where});
  return steps;
}

TEST(NumberBoxDrag, DistanceMapsToValue) {
  struct Case {
    const char* what;
    float start;
    long buttons;
    std::vector<CPoint> moves;
    float expected;
  };
  const std::vector<Case> cases = {
      {"400 px right covers the range", 0.0f, kLButton, {{100, 0}, {400, 0}}, 1.0f},
      {"up increases", 0.0f, kLButton, {{0, -100}}, 0.25f},
      {"right and down cancel", 0.5f, kLButton, {{100, 100}}, 0.5f},
      {"Shift is fifty times finer", 0.0f, kLButton | kShift, {{400, 0}}, 0.02f},
      {"clamped at the top", 0.9f, kLButton, {{200, 0}}, 1.0f},
      {"clamped at the bottom", 0.1f, kLButton, {{-200, 0}}, 0.0f},
      {"back from beyond the clamp", 0.9f, kLButton, {{200, 0}, {40, 0}}, 1.0f},
      {"back past the clamp point", 0.9f, kLButton, {{200, 0}, {-40, 0}}, 0.8f},
  };
  for (const Case& c : cases) {
    BoxFixture fx(c.start);
    fx.drag(c.buttons, path(c.buttons, c.moves));
    EXPECT_NEAR(fx.box->getValue(), c.expected, 1e-5f) << c.what;
  }
}

TEST(NumberBoxDrag, ShiftMidDragChangesTheRateWithoutAJump) {
  BoxFixture fx(0.0f);
  fx.drag(kLButton, {{kLButton, {37 + 100, 19}},
                     {kLButton | kShift, {37 + 100, 19}},
                     {kLButton | kShift, {37 + 300, 19}},
                     {0, {37 + 300, 19}}});
  // 100 px at the coarse rate, then 200 px at the fine one.
  ASSERT_GE(fx.listener.values.size(), 2u);
  EXPECT_NEAR(fx.listener.values.front(), 0.25f, 1e-5f);
  EXPECT_NEAR(fx.box->getValue(), 0.25f + 200.0f / 20000.0f, 1e-5f);
  for (float v : fx.listener.values) EXPECT_LE(v, 0.2601f) << "no jump when Shift goes down";
}

TEST(NumberBoxDrag, OnlyTheLeftButtonDrags) {
  for (long buttons : {long{kRButton}, long{kMButton}, long{kRButton | kShift}}) {
    BoxFixture fx(0.3f);
    fx.drag(buttons, path(buttons, {{100, 0}}));
    EXPECT_EQ(fx.box->getValue(), 0.3f) << buttons;
    EXPECT_TRUE(fx.listener.values.empty()) << buttons;
  }
}

TEST(NumberBoxDrag, ControlClickResetsToTheDefaultWithoutDragging) {
  BoxFixture fx(0.8f);
  fx.drag(kLButton | kControl, path(kLButton | kControl, {{100, 0}}));
  EXPECT_EQ(fx.box->getValue(), 0.5f);
  ASSERT_EQ(fx.listener.values.size(), 1u);
  EXPECT_EQ(fx.listener.values[0], 0.5f);
}

TEST(NumberBoxDrag, AListenerThatConsumesModifierClicksStopsEverything) {
  BoxFixture fx(0.8f);
  fx.listener.consumeModifiers = 1;
  fx.drag(kLButton | kShift, path(kLButton | kShift, {{100, 0}}));
  EXPECT_EQ(fx.box->getValue(), 0.8f);
  EXPECT_TRUE(fx.listener.values.empty());
}

TEST(NumberBoxDrag, TheListenerHearsEachNewPositionOnce) {
  BoxFixture fx(0.0f);
  fx.drag(kLButton, path(kLButton, {{4, 0}, {4, 0}, {8, 0}, {8, 0}, {12, 0}}));
  ASSERT_EQ(fx.listener.values.size(), 3u);
  EXPECT_NEAR(fx.listener.values[0], 0.01f, 1e-6f);
  EXPECT_NEAR(fx.listener.values[2], 0.03f, 1e-6f);
}

TEST(NumberBoxDrag, AClickWithoutMovementTellsOnlyADirtyBox) {
  BoxFixture clean(0.4f);
  clean.drag(kLButton, {{0, {37, 19}}});
  EXPECT_TRUE(clean.listener.values.empty());
  BoxFixture dirty(0.4f);
  dirty.box->setDirty(true);
  dirty.drag(kLButton, {{0, {37, 19}}});
  EXPECT_EQ(dirty.listener.values.size(), 1u);
}

TEST(NumberBox, TypeAndDefaults) {
  BoxFixture fx;
  EXPECT_TRUE(fx.box->isTypeOf("CParamDisplayControl"));
  EXPECT_TRUE(fx.box->isTypeOf("CControl"));
  EXPECT_TRUE(fx.box->isTypeOf("CView"));
  EXPECT_FALSE(fx.box->isTypeOf("CParamDisplay"));
  EXPECT_FALSE(fx.box->isTypeOf("cview"));
  EXPECT_EQ(fx.box->getFineFactor(), 50.0f);
  auto* fresh = new CParamDisplayControl(CRect(0, 0, 10, 10), nullptr, 0, nullptr, 0);
  EXPECT_EQ(fresh->getFontColor(), kWhiteCColor);
  EXPECT_EQ(fresh->getFont(), kNormalFont);
  delete fresh;
}

TEST(NumberBox, SettersMarkDirtyOnlyOnChange) {
  BoxFixture fx;
  fx.frame.redraw(true);
  ASSERT_FALSE(fx.box->isDirty());
  fx.box->setFontColor(kWhiteCColor);
  EXPECT_FALSE(fx.box->isDirty()) << "white is the default already";
  fx.box->setFontColor(kRedCColor);
  EXPECT_TRUE(fx.box->isDirty());
  fx.frame.redraw();
  fx.box->setFineFactor(10.0f);
  fx.box->setTextTransparency(false);
  EXPECT_FALSE(fx.box->isDirty()) << "these only store";
  fx.box->setValue(0.3f);
  EXPECT_TRUE(fx.box->isDirty()) << "a value other than the one drawn";
}

// Pixels of the frame image, 0xAARRGGBB.
std::uint32_t pixel(CFrame& frame, int x, int y) {
  cairo_surface_t* image = frame.getImage();
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
}

int countPixels(CFrame& frame, const CRect& area, bool (*match)(std::uint32_t)) {
  int count = 0;
  for (long y = area.top; y < area.bottom; ++y) {
    for (long x = area.left; x < area.right; ++x)
      count += match(pixel(frame, static_cast<int>(x), static_cast<int>(y))) ? 1 : 0;
  }
  return count;
}

bool isWhiteText(std::uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200; }
bool isOpaque(std::uint32_t p) { return (p >> 24) != 0; }

TEST(NumberBoxDrawing, StylesDecideWhatIsDrawn) {
  BoxFixture plain(0.5f, 0);
  plain.frame.redraw(true);
  const CRect area(10, 10, 64, 28);
  EXPECT_GT(countPixels(plain.frame, area, isWhiteText), 10) << "white text on the black box";
  EXPECT_EQ(pixel(plain.frame, 11, 11) & 0xFFFFFF, 0u) << "filled black";

  BoxFixture nothing(0.5f, kNoDrawStyle);
  nothing.frame.redraw(true);
  EXPECT_EQ(countPixels(nothing.frame, area, isOpaque), 0);

  BoxFixture noText(0.5f, kNoTextStyle);
  noText.frame.redraw(true);
  EXPECT_EQ(countPixels(noText.frame, area, isWhiteText), 0);
  EXPECT_EQ(countPixels(noText.frame, area, isOpaque), area.width() * area.height());
}

TEST(NumberBoxDrawing, TextStaysInsideTheBox) {
  BoxFixture fx(0.5f, 0);
  fx.box->setStringConvert([](float, char* text) {
    for (int i = 0; i < 255; ++i) text[i] = 'W';
    text[255] = '\0';
  });
  fx.frame.redraw(true);
  EXPECT_EQ(countPixels(fx.frame, CRect(0, 0, 80, 10), isOpaque), 0);
  EXPECT_EQ(countPixels(fx.frame, CRect(64, 0, 80, 40), isOpaque), 0);
}

// Wheel turns at the box's centre, in 1/kWheelNotch of a notch.
TEST(NumberBoxWheel, NotchesStepTheValueAndStopAtTheEnds) {
  struct Case {
    const char* what;
    float start;
    long buttons;
    std::vector<long> deltas;
    float expected;
    std::size_t changes;  // what the listener hears
  };
  const long notch = kWheelNotch;
  const std::vector<Case> cases = {
      {"a notch up is a hundredth of the range", 0.5f, 0, {notch}, 0.51f, 1},
      {"a notch down", 0.5f, 0, {-notch}, 0.49f, 1},
      {"Shift makes it fifty times finer", 0.5f, kShift, {notch}, 0.5f + 0.0002f, 1},
      {"Shift down", 0.5f, kShift, {-notch}, 0.5f - 0.0002f, 1},
      {"three notches at once are three steps", 0.2f, 0, {3 * notch}, 0.23f, 3},
      {"at the top nothing moves", 1.0f, 0, {notch}, 1.0f, 0},
      {"at the bottom nothing moves", 0.0f, 0, {-notch}, 0.0f, 0},
      {"the last step stops at the top", 0.995f, 0, {2 * notch}, 1.0f, 1},
      {"the last step stops at the bottom", 0.004f, 0, {-2 * notch}, 0.0f, 1},
      {"parts of a notch add up", 0.5f, 0, {notch / 2, notch / 2}, 0.51f, 1},
      {"less than a notch does nothing", 0.5f, 0, {notch / 4, notch / 4, notch / 4}, 0.5f, 0},
      {"turning back drops the part", 0.5f, 0, {notch / 2, -notch / 2, -notch / 2}, 0.49f, 1},
      {"a wild delta is bounded", 0.0f, 0, {1000000 * notch}, 1.0f, 100},
  };
  for (const Case& c : cases) {
    BoxFixture fx(c.start);
    for (long delta : c.deltas) fx.frame.mouseWheel(CPoint(37, 19), delta, c.buttons);
    EXPECT_NEAR(fx.box->getValue(), c.expected, 1e-6f) << c.what;
    EXPECT_EQ(fx.listener.values.size(), c.changes) << c.what;
  }
}

TEST(NumberBoxWheel, OnlyTheBoxUnderThePointerAndNotWhenDisabled) {
  BoxFixture outside(0.5f);
  outside.frame.mouseWheel(CPoint(5, 5), kWheelNotch, 0);
  EXPECT_EQ(outside.box->getValue(), 0.5f);
  BoxFixture disabled(0.5f);
  disabled.box->setMouseEnabled(false);
  disabled.frame.mouseWheel(CPoint(37, 19), kWheelNotch, 0);
  EXPECT_EQ(disabled.box->getValue(), 0.5f);
  EXPECT_TRUE(disabled.listener.values.empty());
}

}  // namespace
