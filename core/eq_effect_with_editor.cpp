#include "core/eq_effect_with_editor.h"

#include <atomic>
#include <new>

#include "editor/eq_editor.h"

namespace {
std::atomic<bool> outOfMemory{false};
}

bool editorAllocationFailed() { return outOfMemory.load(); }

EqEffectWithEditor::EqEffectWithEditor(vst2::HostCallback host) : EqEffect(host) {
  EqEditor* created = nullptr;
  try {
    created = new (std::nothrow) EqEditor(this);
  } catch (...) {
    created = nullptr;
  }
  if (created == nullptr) {
    setEditor(nullptr);
    outOfMemory.store(true);
  }
}

void EqEffectWithEditor::setParameter(vst2::int32 index, float value) {
  EqEffect::setParameter(index, value);
  if (auto* guiEditor = static_cast<AEffGUIEditor*>(getEditor())) guiEditor->setParameter(index, value);
}
