// SPDX-License-Identifier: MIT
// The editor as the interface layer sees it: what the editor opcodes reach.
#pragma once

#include "vst2/aeffect.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* owner) : effect(owner) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  virtual long getRect(vst2::ERect** outRect) {
    *outRect = nullptr;
    return 0;
  }
  virtual long open(void* parentWindow) {
    systemWindow = parentWindow;
    return 0;
  }
  virtual void close() { systemWindow = nullptr; }
  virtual void idle() {}
  virtual long onKeyDown(int /*character*/, int /*virtualKey*/, int /*modifiers*/) { return 0; }
  virtual long onKeyUp(int /*character*/, int /*virtualKey*/, int /*modifiers*/) { return 0; }
  virtual long setKnobMode(int /*mode*/) { return 0; }

  AudioEffect* getEffect() const { return effect; }

 protected:
  AudioEffect* effect;
  void* systemWindow = nullptr;
};
