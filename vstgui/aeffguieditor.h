// The toolkit's editor base: attaches itself to its effect as the effect's
// editor, holds the window rectangle and, while a window is open, the frame.
#pragma once

#include "vst2/aeffeditor.h"

class AudioEffectX;
class CFrame;

class AEffGUIEditor : public AEffEditor {
 public:
  explicit AEffGUIEditor(AudioEffect* owner);
  ~AEffGUIEditor() override = default;

  long getRect(vst2::ERect** outRect) override;
  long open(void* parentWindow) override;
  void idle() override;

  // Called by the effect for every parameter change, on whatever thread made it.
  virtual void setParameter(long /*index*/, float /*value*/) {}
  virtual void beginEdit(long index);
  virtual void endEdit(long index);
  // Runs during the toolkit's modal loops so that the window and the host keep going.
  virtual void doIdleStuff();

  CFrame* getFrame() const { return frame; }

 protected:
  AudioEffectX* effectX() const;

  vst2::ERect rect{};
  CFrame* frame = nullptr;
};
