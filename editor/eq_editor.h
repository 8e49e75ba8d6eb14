// The equaliser's editor: a strip that shows one band at a time. It exists as
// long as its effect; the window comes and goes with open and close.
#pragma once

#include <atomic>
#include <cstdint>

#include "vstgui/aeffguieditor.h"
#include "vstgui/cbitmap.h"
#include "vstgui/ccontrol.h"

class CParamDisplayControl;
class COptionMenu;

namespace eq {
constexpr long kBackgroundBitmap = 116;
constexpr long kBandDisplayBitmap = 121;
constexpr long kBandMenuBitmap = 122;
constexpr long kOutGainBitmap = 123;
constexpr long kGainTag = 0;
constexpr long kWidthTag = 1;
constexpr long kFreqTag = 2;
constexpr long kOutGainTag = 32;
constexpr long kBandMenuTag = 44;
}  // namespace eq

class EqEditor : public AEffGUIEditor, public CControlListener {
 public:
  explicit EqEditor(AudioEffect* owner);
  ~EqEditor() override;

  long open(void* parentWindow) override;
  void close() override;
  void idle() override;
  // Any thread. Touches nothing of the window: it leaves the effect's value
  // for the box that shows it, and idle puts it there.
  void setParameter(long index, float value) override;
  void beginEdit(long index) override;
  void endEdit(long index) override;
  void valueChanged(CDrawContext* context, CControl* control) override;

  bool getIsOpen() const { return isOpen.load(std::memory_order_acquire); }

 private:
  enum Box { kGainBox, kFreqBox, kWidthBox, kOutGainBox, kBoxCount };

  // One value waiting for a box, with the parameter it belongs to, in one word
  // so that a reader never pairs an index with another index's value.
  class PendingValue {
   public:
    void post(long index, float value);
    bool take(long& index, float& value);

   private:
    std::atomic<std::uint64_t> word{0};
  };

  long selectedBand() const;
  // The band boxes take the selected band's values from the effect.
  void showSelectedBand();
  void applyPendingValues();
  void releaseWindowBitmaps();

  CParamDisplayControl* gainDisplay = nullptr;
  CParamDisplayControl* freqDisplay = nullptr;
  CParamDisplayControl* widthDisplay = nullptr;
  CParamDisplayControl* outGainDisplay = nullptr;
  COptionMenu* bandMenu = nullptr;
  CBitmap* backgroundBitmap = nullptr;
  CBitmap* displayBitmap = nullptr;
  CBitmap* outGainBitmap = nullptr;
  CBitmap* bandMenuBitmap = nullptr;
  std::atomic<bool> isOpen{false};

  // The band that the selector shows, mirrored for calls from other threads.
  std::atomic<long> visibleBand{0};
  PendingValue pending[kBoxCount];
};
