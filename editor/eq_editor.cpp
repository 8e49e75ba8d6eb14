#include "editor/eq_editor.h"

#include <new>

EqEditor::EqEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
  backgroundBitmap = new (std::nothrow) CBitmap(eq::kBackgroundBitmap);
  const long width = backgroundBitmap != nullptr ? backgroundBitmap->getWidth() : 0;
  const long height = backgroundBitmap != nullptr ? backgroundBitmap->getHeight() : 0;
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<vst2::int16>(height);
  rect.right = static_cast<vst2::int16>(width);
}

EqEditor::~EqEditor() {
  if (backgroundBitmap != nullptr) backgroundBitmap->forget();
  backgroundBitmap = nullptr;
}

long EqEditor::open(void* parentWindow) {
  AEffGUIEditor::open(parentWindow);
  // No window backend on this platform yet: refuse, so the host shows none.
  return 0;
}

void EqEditor::close() {
  isOpen.store(false, std::memory_order_release);
  AEffGUIEditor::close();
}

void EqEditor::idle() {
  if (!getIsOpen()) return;
  AEffGUIEditor::idle();
}

void EqEditor::setParameter(long /*index*/, float /*value*/) {
  if (!getIsOpen()) return;
}
