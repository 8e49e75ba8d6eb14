#include "vstgui/aeffguieditor.h"

#include "vst2/audioeffectx.h"
#include "vstgui/cframe.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner) {
  if (owner != nullptr) owner->setEditor(this);
}

long AEffGUIEditor::getRect(vst2::ERect** outRect) {
  *outRect = &rect;
  return 1;
}

long AEffGUIEditor::open(void* parentWindow) {
  AEffEditor::open(parentWindow);
  return 1;
}

void AEffGUIEditor::idle() {
  if (frame != nullptr) frame->idle();
}

AudioEffectX* AEffGUIEditor::effectX() const { return dynamic_cast<AudioEffectX*>(effect); }

void AEffGUIEditor::beginEdit(long index) {
  if (AudioEffectX* fx = effectX()) fx->beginEdit(static_cast<vst2::int32>(index));
}

void AEffGUIEditor::endEdit(long index) {
  if (AudioEffectX* fx = effectX()) fx->endEdit(static_cast<vst2::int32>(index));
}

void AEffGUIEditor::doIdleStuff() {
  if (frame != nullptr) frame->redraw();
  if (AudioEffectX* fx = effectX()) fx->masterIdle();
}
