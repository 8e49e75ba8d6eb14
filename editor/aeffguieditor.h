// The editor base: the VST 2 adapter between the toolkit and the effect. It
// attaches itself to its effect as the effect's editor, holds the window
// rectangle and, while a window is open, the frame, and answers the frame's
// calls through the editor's owner. Built with an effect, the owner is that
// effect; built with an EditorOwner, there is no effect behind it at all.
#pragma once

#include "editor/editor_owner.h"
#include "vst2/aeffeditor.h"
#include "vstgui/frame_owner.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public FrameOwner {
 public:
  explicit AEffGUIEditor(AudioEffect* owner);
  explicit AEffGUIEditor(EditorOwner& owner);
  ~AEffGUIEditor() override = default;

  long getRect(vst2::ERect** outRect) override;
  long open(void* parentWindow) override;
  void idle() override;

  // Called by the effect for every parameter change, on whatever thread made it.
  virtual void setParameter(long /*index*/, float /*value*/) {}
  void beginEdit(long index) override;
  void endEdit(long index) override;
  // Runs during the toolkit's modal loops so that the window and the host keep going.
  void doIdleStuff() override;

  CFrame* getFrame() const { return frame; }

 protected:
  EditorOwner& owner() const { return *editorOwner; }
  void setRectSize(long width, long height);

  vst2::ERect rect{};
  CFrame* frame = nullptr;

 private:
  // The VST 2 effect as an editor owner.
  class EffectOwner : public EditorOwner {
   public:
    explicit EffectOwner(AudioEffect* owner) : effect(owner) {}
    float getParameter(long index) override;
    void setParameterAutomated(long index, float value) override;
    void beginEdit(long index) override;
    void endEdit(long index) override;
    void masterIdle() override;

   private:
    AudioEffect* effect;
  };

  EffectOwner effectOwner;
  EditorOwner* editorOwner;
};
