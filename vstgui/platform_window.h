// SPDX-License-Identifier: MIT
// What the frame needs of a window system: a window to show its pixels in,
// the window's input, and pop-up lists. The frame owns exactly one, on the
// thread that opened it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "native_drawing.h"
#include "vstgui/pointer_source.h"

// A wheel's notch in the units its deltas come in; platforms whose wheels
// report finer steps give fractions of it.
constexpr long kWheelNotch = 120;

class WindowEventHandler {
 public:
  virtual ~WindowEventHandler() = default;
  virtual void windowExposed() = 0;
  virtual void windowButtonPressed(const CPoint& where, long buttons) = 0;
  // A turn of the wheel over the window, in 1/kWheelNotch of a notch.
  virtual void windowWheelTurned(const CPoint& where, long delta, long buttons) = 0;
  // The window now shows on a screen that asks for another scale.
  virtual void windowScaleChanged(double /*scale*/) {}
};

struct PopupRequest {
  CRect anchor;  // the control that opens the list, in the window's pixels
  std::vector<std::string> entries;
  int current = 0;
  long fontSize = 12;               // at 1x
  double scale = 1.0;               // the frame's: the list's text, rows and margins grow with it
  std::function<void()> keepAlive;  // run every few tens of milliseconds while the list is open
};

class PlatformWindow : public PointerSource {
 public:
  ~PlatformWindow() override = default;
  // False once the window system has destroyed the window (for example with its parent).
  virtual bool isAlive() const = 0;
  // Hands the pending input to the handler without waiting.
  virtual void dispatchEvents(WindowEventHandler& handler) = 0;
  // The window as the window system names it: an X11 window id, an HWND.
  virtual std::uintptr_t nativeHandle() const = 0;
  // What becomes readable when input arrives, for run loops that watch
  // descriptors; -1 where the window system has none.
  virtual int eventDescriptor() const = 0;
  // Shows the frame's pixels.
  virtual void present(NativeImage image) = 0;
  // Runs a pop-up list until the user chooses (the entry's index) or cancels (-1).
  virtual int popupList(const PopupRequest& request) = 0;
  // Gives the window a new size in pixels (the frame drawn at another scale).
  virtual bool resize(long width, long height) = 0;
};

// The scale that the window system asks for on the screen of `parent` (null:
// the default screen), rounded as the toolkit draws (roundedScale); 1 where
// it says nothing. Provided by the platform's backend.
double systemScale(void* parent);

// A child window of `parent` of the given size, or null when the window system
// cannot make one. Provided by the platform's backend.
std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, long width, long height);
