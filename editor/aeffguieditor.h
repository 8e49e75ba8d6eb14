// SPDX-License-Identifier: MIT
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

  // The window's size in pixels at the scale the editor draws at.
  long getRect(vst2::ERect** outRect) override;
  long open(void* parentWindow) override;
  void idle() override;

  // Called by the effect for every parameter change, on whatever thread made it.
  virtual void setParameter(long /*index*/, float /*value*/) {}
  void beginEdit(long index) override;
  void endEdit(long index) override;
  // Runs during the toolkit's modal loops so that the window and the host keep going.
  void doIdleStuff() override;
  void systemScaleChanged(double scale) override;

  CFrame* getFrame() const { return frame; }

  // The scale the host or the format hands over, rounded to a quarter within
  // 1 to 4; 0 or less goes back to the system's. An open editor redraws at it
  // and asks its owner for the new window size.
  void setScale(double scale);
  // What the editor draws at: the scale handed over, else the system's for
  // `parent` (null: the default screen).
  double effectiveScale(void* parent = nullptr) const;

 protected:
  EditorOwner& owner() const { return *editorOwner; }
  // The window's size at 1x, in the frame's coordinates.
  void setRectSize(long width, long height);
  // The scale an open() of `parent` draws at; also what getRect reports from then on.
  double scaleForOpen(void* parent);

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
    bool resizeWindow(long width, long height) override;

   private:
    AudioEffect* effect;
  };

  void updateRect(double scale);
  // Redraws the open frame at `scale` and asks the owner for the window's new size.
  void rescaleOpenFrame(double scale);

  EffectOwner effectOwner;
  EditorOwner* editorOwner;
  long logicalWidth = 0;
  long logicalHeight = 0;
  double hostScale = 0.0;  // 0: none handed over
  double openScale = 1.0;  // what the open frame draws at
  long reportedWidth = 0;  // the size getRect last reported, 0 before it was asked
  long reportedHeight = 0;
};
