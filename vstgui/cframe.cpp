#include "vstgui/cframe.h"

#include <algorithm>
#include <cstring>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

namespace {
constexpr long kMaxWheelNotches = 100;
}  // namespace

CFrame::CFrame(const CRect& frameSize, void* systemWindow, FrameOwner* frameOwner)
    : CView(frameSize), owner(frameOwner) {
  const long width = frameSize.width() > 0 ? frameSize.width() : 1;
  const long height = frameSize.height() > 0 ? frameSize.height() : 1;
  image = createFrameImage(width, height);
  if (image == nullptr) valid = false;
  if (systemWindow != nullptr && valid) {
    window = createPlatformWindow(systemWindow, width, height);
    if (window == nullptr) valid = false;
  }
  attachTo(this);
}

CFrame::~CFrame() {
  for (CView* view : views) delete view;
  views.clear();
  window.reset();
  destroyFrameImage(image);
}

bool CFrame::addView(CView* view) {
  if (view == nullptr) return false;
  views.push_back(view);
  view->attachTo(this);
  view->setDirty(true);
  return true;
}

CView* CFrame::getView(int index) const {
  return index >= 0 && index < getNbViews() ? views[static_cast<std::size_t>(index)] : nullptr;
}

bool CFrame::isTypeOf(const char* name) const { return std::strcmp(name, "CFrame") == 0 || CView::isTypeOf(name); }

void CFrame::draw(CDrawContext* context) {
  if (background != nullptr) {
    background->draw(context, CRect(0, 0, size.width(), size.height()), CPoint(0, 0));
  }
  for (CView* view : views) view->draw(context);
  dirty = false;
}

void CFrame::redraw(bool everything) {
  if (image == nullptr) return;
  everything = everything || everythingDirty || dirty;
  bool anyDrawn = everything;
  NativeDrawContext drawing = beginImageDrawing(image);
  {
    CDrawContext context(drawing, window ? static_cast<PointerSource*>(window.get()) : testPointer);
    if (everything) {
      draw(&context);
    } else {
      for (CView* view : views) {
        if (!view->isDirty()) continue;
        // What lies under a view shows through wherever the view leaves it.
        const CRect& r = view->getViewSize();
        context.setClipRect(r);
        if (background != nullptr) background->draw(&context, r, CPoint(r.left, r.top));
        view->draw(&context);
        anyDrawn = true;
      }
    }
  }
  endImageDrawing(drawing);
  everythingDirty = false;
  if (anyDrawn) present();
}

void CFrame::present() {
  flushFrameImage(image);
  if (window != nullptr && window->isAlive()) window->present(image);
}

void CFrame::idle() {
  if (window != nullptr && modalDepth == 0) window->dispatchEvents(*this);
  redraw();
}

void CFrame::doIdleStuff() {
  if (owner != nullptr) {
    owner->doIdleStuff();
  } else {
    redraw();
  }
}

void CFrame::beginEdit(long tag) {
  if (owner != nullptr) owner->beginEdit(tag);
}

void CFrame::endEdit(long tag) {
  if (owner != nullptr) owner->endEdit(tag);
}

void CFrame::windowExposed() {
  // The pixels are all in memory: showing them again needs no drawing.
  present();
}

void CFrame::windowButtonPressed(const CPoint& where, long buttons) { mouseDown(where, buttons, window.get()); }

void CFrame::mouseDown(const CPoint& where, long buttons, PointerSource* pointer) {
  if (modalDepth > 0) return;
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    CView* view = *it;
    if (!view->getMouseEnabled() || !view->getViewSize().pointInside(where)) continue;
    NativeDrawContext drawing = beginImageDrawing(image);
    {
      CDrawContext context(drawing, pointer);
      CPoint at = where;
      ++modalDepth;
      view->mouse(&context, at, buttons);
      --modalDepth;
    }
    endImageDrawing(drawing);
    break;
  }
  redraw();
}

void CFrame::windowWheelTurned(const CPoint& where, long delta, long buttons) { mouseWheel(where, delta, buttons); }

void CFrame::mouseWheel(const CPoint& where, long delta, long buttons) {
  // A drag holds the value; a wheel turned meanwhile is not a second edit.
  if (modalDepth > 0) return;
  // Parts of a notch add up while the wheel keeps its direction; turning it
  // back starts afresh, so a wobble does not step.
  if ((delta > 0 && wheelRemainder < 0) || (delta < 0 && wheelRemainder > 0)) wheelRemainder = 0;
  // Bounded so that a wild delta can neither overflow the sum nor hold the
  // thread in a long run of edits.
  wheelRemainder += std::clamp(delta, -kMaxWheelNotches * kWheelNotch, kMaxWheelNotches * kWheelNotch);
  const long notches = wheelRemainder / kWheelNotch;
  if (notches == 0) return;
  wheelRemainder -= notches * kWheelNotch;
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    CView* view = *it;
    if (!view->getMouseEnabled() || !view->getViewSize().pointInside(where)) continue;
    NativeDrawContext drawing = beginImageDrawing(image);
    {
      CDrawContext context(drawing, window ? static_cast<PointerSource*>(window.get()) : testPointer);
      view->onWheel(&context, where, notches, buttons);
    }
    endImageDrawing(drawing);
    break;
  }
  redraw();
}

int CFrame::popupList(const PopupRequest& request) {
  if (window != nullptr) return window->popupList(request);
  return testPopupChooser != nullptr ? testPopupChooser(request) : -1;
}

bool CFrame::writePng(const char* path) {
  redraw();
  return image != nullptr && writeFrameImagePng(image, path);
}
