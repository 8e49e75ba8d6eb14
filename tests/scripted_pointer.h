// SPDX-License-Identifier: MIT
// A pointer that replays a script of button words and positions, for driving
// the controls' modal loops without a window system.
#pragma once

#include <vector>

#include "vstgui/pointer_source.h"

struct PointerStep {
  long buttons;
  CPoint where;
};

class ScriptedPointer : public PointerSource {
 public:
  explicit ScriptedPointer(std::vector<PointerStep> script) : steps(std::move(script)) {}

  // Each pass of a drag loop reads the buttons, then the location; the
  // location read moves the script on. Past its end the button is released.
  long mouseButtons() override { return at < steps.size() ? steps[at].buttons : 0; }
  CPoint mouseLocation() override {
    const CPoint where = at < steps.size() ? steps[at].where : (steps.empty() ? CPoint() : steps.back().where);
    ++at;
    return where;
  }

 private:
  std::vector<PointerStep> steps;
  std::size_t at = 0;
};
