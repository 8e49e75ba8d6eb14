// SPDX-License-Identifier: MIT
// The equaliser's editor: a strip that shows one band at a time. It exists as
// long as its effect; the window comes and goes with open and close. It reads
// and sets values only through its owner (editor/editor_owner.h, which also
// says how a plug-in format other than VST 2 drives it).
#pragma once

#include <atomic>

#include "dsp/parameter_layout.h"
#include "editor/aeffguieditor.h"
#include "editor/pending_value.h"
#include "vstgui/cbitmap.h"
#include "vstgui/ccontrol.h"

class CParamDisplayControl;
class COptionMenu;

namespace eq {
constexpr long kBackgroundBitmap = 116;
constexpr long kBandDisplayBitmap = 121;
constexpr long kBandMenuBitmap = 122;
constexpr long kOutGainBitmap = 123;
// A box's tag is the index it shows for band 1; the band selector's tag is
// the last index, which stores nothing.
constexpr long kGainTag = bandParameter(1, BandRole::gain);
constexpr long kWidthTag = bandParameter(1, BandRole::width);
constexpr long kFreqTag = bandParameter(1, BandRole::frequency);
constexpr long kOutGainTag = kOutGainIndex;
constexpr long kBandMenuTag = kNumParams - 1;
}  // namespace eq

class EqEditor : public AEffGUIEditor, public CControlListener {
 public:
  // VST 2: attaches itself to the effect, which is its owner.
  explicit EqEditor(AudioEffect* owner);
  // Any other format: the owner stands for the plug-in and its host.
  explicit EqEditor(EditorOwner& owner);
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

  void loadBackground();
  // Builds the frame and its views; false, with what was built left for the
  // caller to release, when something cannot be made.
  bool buildWindow(void* parentWindow);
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
