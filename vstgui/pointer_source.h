// SPDX-License-Identifier: MIT
#pragma once

#include "vstgui/geometry.h"

// Where the mouse is and which buttons and modifiers are down, as the
// platform reports them at the moment of asking. Modal loops of the controls
// poll it.
class PointerSource {
 public:
  virtual ~PointerSource() = default;
  virtual long mouseButtons() = 0;     // the toolkit's button word
  virtual CPoint mouseLocation() = 0;  // in the window's pixels (the frame's at 1x)
  // Rests a modal loop until input may have arrived, for at most `milliseconds`.
  virtual void waitForInput(int /*milliseconds*/) {}
};
