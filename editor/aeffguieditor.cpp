// SPDX-License-Identifier: MIT
#include "editor/aeffguieditor.h"

#include <cmath>

#include "vst2/audioeffectx.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/platform_window.h"

namespace {
AudioEffectX* effectX(AudioEffect* effect) { return dynamic_cast<AudioEffectX*>(effect); }
}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner), effectOwner(owner), editorOwner(&effectOwner) {
  if (owner != nullptr) owner->setEditor(this);
}

AEffGUIEditor::AEffGUIEditor(EditorOwner& owner) : AEffEditor(nullptr), effectOwner(nullptr), editorOwner(&owner) {}

long AEffGUIEditor::getRect(vst2::ERect** outRect) {
  // Closed, the size follows the system's scale as it is now; open, it is the window's.
  updateRect(frame != nullptr ? openScale : effectiveScale());
  reportedWidth = rect.right;
  reportedHeight = rect.bottom;
  *outRect = &rect;
  return 1;
}

void AEffGUIEditor::setRectSize(long width, long height) {
  logicalWidth = width;
  logicalHeight = height;
  updateRect(frame != nullptr ? openScale : 1.0);
}

void AEffGUIEditor::updateRect(double scale) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<vst2::int16>(std::lround(static_cast<double>(logicalHeight) * scale));
  rect.right = static_cast<vst2::int16>(std::lround(static_cast<double>(logicalWidth) * scale));
}

double AEffGUIEditor::effectiveScale(void* parent) const { return hostScale > 0.0 ? hostScale : systemScale(parent); }

double AEffGUIEditor::scaleForOpen(void* parent) {
  openScale = effectiveScale(parent);
  updateRect(openScale);
  // The parent's screen may ask for another scale than the one the size was
  // reported at (Windows: another monitor's DPI); the host gets the room first.
  if (reportedWidth != 0 && (rect.right != reportedWidth || rect.bottom != reportedHeight)) {
    reportedWidth = rect.right;
    reportedHeight = rect.bottom;
    owner().resizeWindow(rect.right, rect.bottom);
  }
  return openScale;
}

void AEffGUIEditor::setScale(double scale) {
  hostScale = scale > 0.0 ? roundedScale(scale) : 0.0;
  if (frame == nullptr) {
    updateRect(effectiveScale());
    return;
  }
  rescaleOpenFrame(effectiveScale(systemWindow));
}

void AEffGUIEditor::systemScaleChanged(double scale) {
  if (hostScale <= 0.0 && frame != nullptr) rescaleOpenFrame(roundedScale(scale));
}

void AEffGUIEditor::rescaleOpenFrame(double scale) {
  if (scale == openScale || !frame->setScale(scale)) return;
  openScale = scale;
  updateRect(openScale);
  reportedWidth = rect.right;
  reportedHeight = rect.bottom;
  owner().resizeWindow(rect.right, rect.bottom);
}

long AEffGUIEditor::open(void* parentWindow) {
  AEffEditor::open(parentWindow);
  return 1;
}

void AEffGUIEditor::idle() {
  if (frame != nullptr) frame->idle();
}

void AEffGUIEditor::beginEdit(long index) { owner().beginEdit(index); }

void AEffGUIEditor::endEdit(long index) { owner().endEdit(index); }

void AEffGUIEditor::doIdleStuff() {
  if (frame != nullptr) frame->redraw();
  owner().masterIdle();
}

float AEffGUIEditor::EffectOwner::getParameter(long index) {
  return effect != nullptr ? effect->getParameter(static_cast<vst2::int32>(index)) : 0.0f;
}

void AEffGUIEditor::EffectOwner::setParameterAutomated(long index, float value) {
  if (effect != nullptr) effect->setParameterAutomated(static_cast<vst2::int32>(index), value);
}

void AEffGUIEditor::EffectOwner::beginEdit(long index) {
  if (AudioEffectX* fx = effectX(effect)) fx->beginEdit(static_cast<vst2::int32>(index));
}

void AEffGUIEditor::EffectOwner::endEdit(long index) {
  if (AudioEffectX* fx = effectX(effect)) fx->endEdit(static_cast<vst2::int32>(index));
}

bool AEffGUIEditor::EffectOwner::resizeWindow(long width, long height) {
  AudioEffectX* fx = effectX(effect);
  return fx != nullptr && fx->sizeWindow(static_cast<vst2::int32>(width), static_cast<vst2::int32>(height));
}

void AEffGUIEditor::EffectOwner::masterIdle() {
  if (AudioEffectX* fx = effectX(effect)) fx->masterIdle();
}
