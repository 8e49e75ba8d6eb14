// The equaliser's editor. It exists as long as its effect; the window it
// shows comes and goes with open and close.
#pragma once

#include <atomic>

#include "vstgui/aeffguieditor.h"
#include "vstgui/cbitmap.h"

namespace eq {
constexpr long kBackgroundBitmap = 116;
constexpr long kBandDisplayBitmap = 121;
constexpr long kBandMenuBitmap = 122;
constexpr long kOutGainBitmap = 123;
}  // namespace eq

class EqEditor : public AEffGUIEditor {
 public:
  explicit EqEditor(AudioEffect* owner);
  ~EqEditor() override;

  long open(void* parentWindow) override;
  void close() override;
  void idle() override;
  void setParameter(long index, float value) override;

  bool getIsOpen() const { return isOpen.load(std::memory_order_acquire); }

 private:
  CBitmap* backgroundBitmap = nullptr;
  // Read by parameter changes arriving on other threads.
  std::atomic<bool> isOpen{false};
};
