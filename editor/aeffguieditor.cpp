#include "editor/aeffguieditor.h"

#include "vst2/audioeffectx.h"
#include "vstgui/cframe.h"

namespace {
AudioEffectX* effectX(AudioEffect* effect) { return dynamic_cast<AudioEffectX*>(effect); }
}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner), effectOwner(owner), editorOwner(&effectOwner) {
  if (owner != nullptr) owner->setEditor(this);
}

AEffGUIEditor::AEffGUIEditor(EditorOwner& owner) : AEffEditor(nullptr), effectOwner(nullptr), editorOwner(&owner) {}

long AEffGUIEditor::getRect(vst2::ERect** outRect) {
  *outRect = &rect;
  return 1;
}

void AEffGUIEditor::setRectSize(long width, long height) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<vst2::int16>(height);
  rect.right = static_cast<vst2::int16>(width);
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

void AEffGUIEditor::EffectOwner::masterIdle() {
  if (AudioEffectX* fx = effectX(effect)) fx->masterIdle();
}
