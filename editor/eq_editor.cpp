#include "editor/eq_editor.h"

#include <cstring>
#include <new>

#include "controls/cparam_display_control.h"
#include "editor/value_texts.h"
#include "vst2/audioeffect.h"
#include "vstgui/cframe.h"
#include "vstgui/coptionmenu.h"

namespace {
constexpr long kParameterCount = 45;
constexpr long kMeterIndex = 31;
constexpr double kFullScaleReading = 0.75;  // the meter reading of a peak of exactly 1.0
constexpr std::uint64_t kPendingFlag = std::uint64_t{1} << 63;
}  // namespace

void EqEditor::PendingValue::post(long index, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  word.store(kPendingFlag | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32) | bits,
             std::memory_order_release);
}

bool EqEditor::PendingValue::take(long& index, float& value) {
  const std::uint64_t taken = word.exchange(0, std::memory_order_acq_rel);
  if ((taken & kPendingFlag) == 0) return false;
  index = static_cast<long>(static_cast<std::int32_t>((taken >> 32) & 0x7FFFFFFFu));
  const auto bits = static_cast<std::uint32_t>(taken & 0xFFFFFFFFu);
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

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
  // A host that closes the effect with the window still open would otherwise
  // leave the window and its display connection behind.
  if (getIsOpen() || frame != nullptr) close();
  if (backgroundBitmap != nullptr) backgroundBitmap->forget();
  backgroundBitmap = nullptr;
}

long EqEditor::selectedBand() const { return bandMenu != nullptr && getIsOpen() ? bandMenu->getCurrent(0, true) : 0; }

long EqEditor::open(void* parentWindow) {
  AEffGUIEditor::open(parentWindow);
  if (getIsOpen() || backgroundBitmap == nullptr || !backgroundBitmap->isLoaded()) return 0;

  displayBitmap = new (std::nothrow) CBitmap(eq::kBandDisplayBitmap);
  outGainBitmap = new (std::nothrow) CBitmap(eq::kOutGainBitmap);
  bandMenuBitmap = new (std::nothrow) CBitmap(eq::kBandMenuBitmap);
  frame = new (std::nothrow) CFrame(CRect(0, 0, backgroundBitmap->getWidth(), backgroundBitmap->getHeight()),
                                    parentWindow, this);
  if (displayBitmap == nullptr || outGainBitmap == nullptr || bandMenuBitmap == nullptr || frame == nullptr ||
      !frame->isValid()) {
    // No window to show in (no display, or a parent that is not a window): refuse.
    delete frame;
    frame = nullptr;
    releaseWindowBitmaps();
    return 0;
  }
  frame->setBackground(backgroundBitmap);

  const long boxWidth = displayBitmap->getWidth();
  const long boxHeight = displayBitmap->getHeight();
  const long outLeft = 32 + 3 * boxWidth + 3;
  struct BoxLayout {
    CParamDisplayControl** member;
    long tag;
    CRect size;
    CBitmap* bitmap;
    CParamDisplayControl::StringConvert text;
  };
  const BoxLayout boxes[] = {
      {&gainDisplay, eq::kGainTag, CRect(32, 6, 32 + boxWidth, 6 + boxHeight), displayBitmap, gainToText},
      {&freqDisplay, eq::kFreqTag, CRect(32 + boxWidth, 6, 32 + 2 * boxWidth, 6 + boxHeight), displayBitmap,
       freqToText},
      {&widthDisplay, eq::kWidthTag, CRect(32 + 2 * boxWidth, 6, 32 + 3 * boxWidth, 6 + boxHeight), displayBitmap,
       widthToText},
      {&outGainDisplay, eq::kOutGainTag,
       CRect(outLeft, 5, outLeft + outGainBitmap->getWidth(), 5 + outGainBitmap->getHeight()), outGainBitmap,
       outGainToText},
  };
  for (const BoxLayout& layout : boxes) {
    auto* box = new CParamDisplayControl(layout.size, this, layout.tag, layout.bitmap, k3DOut);
    box->setFont(kNormalFontSmall);
    box->setFontColor(kBlackCColor);
    box->setBackColor(kBlackCColor);
    box->setValue(effect->getParameter(static_cast<vst2::int32>(layout.tag)));
    box->setStringConvert(layout.text);
    box->setStyle(kNoFrame);
    frame->addView(box);
    *layout.member = box;
  }

  bandMenu = new COptionMenu(CRect(6, 4, 6 + bandMenuBitmap->getWidth(), 4 + bandMenuBitmap->getHeight()), this,
                             eq::kBandMenuTag, bandMenuBitmap, nullptr, k3DOut);
  static const char* const kBandNames[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  for (const char* name : kBandNames) bandMenu->addEntry(name, -1);
  bandMenu->setFontColor(kBlackCColor);
  bandMenu->setBackColor(kBlackCColor);
  bandMenu->setStyle(kNoFrame);
  frame->addView(bandMenu);

  visibleBand.store(0);
  for (PendingValue& value : pending) {
    long ignoredIndex = 0;
    float ignoredValue = 0.0f;
    value.take(ignoredIndex, ignoredValue);
  }
  isOpen.store(true, std::memory_order_release);
  frame->redraw(true);
  return 1;
}

void EqEditor::releaseWindowBitmaps() {
  for (CBitmap** bitmap : {&displayBitmap, &outGainBitmap, &bandMenuBitmap}) {
    if (*bitmap != nullptr) (*bitmap)->forget();
    *bitmap = nullptr;
  }
}

void EqEditor::close() {
  isOpen.store(false, std::memory_order_release);
  releaseWindowBitmaps();
  if (frame != nullptr) {
    delete frame;
    frame = nullptr;
  }
  AEffGUIEditor::close();
}

void EqEditor::setParameter(long index, float /*value*/) {
  if (!getIsOpen()) return;
  const long b = visibleBand.load(std::memory_order_acquire);
  const auto stored = [&] { return effect->getParameter(static_cast<vst2::int32>(index)); };
  if (index == 3 * b) pending[kGainBox].post(index, stored());
  if (index == 3 * b + 1) pending[kWidthBox].post(index, stored());
  if (index == 3 * b + 2) pending[kFreqBox].post(index, stored());
  if (index == eq::kOutGainTag) pending[kOutGainBox].post(index, stored());
}

void EqEditor::applyPendingValues() {
  const long b = selectedBand();
  CParamDisplayControl* const boxes[kBoxCount] = {gainDisplay, freqDisplay, widthDisplay, outGainDisplay};
  const long indices[kBoxCount] = {3 * b, 3 * b + 2, 3 * b + 1, eq::kOutGainTag};
  for (int i = 0; i < kBoxCount; ++i) {
    long index = 0;
    float value = 0.0f;
    // A value left for a band that is no longer shown is dropped.
    if (pending[i].take(index, value) && index == indices[i]) boxes[i]->setValue(value);
  }
}

void EqEditor::showSelectedBand() {
  const long b = selectedBand();
  visibleBand.store(b, std::memory_order_release);
  setParameter(3 * b, 0.0f);
  setParameter(3 * b + 2, 0.0f);
  setParameter(3 * b + 1, 0.0f);
  applyPendingValues();
}

void EqEditor::idle() {
  if (getIsOpen()) {
    showSelectedBand();

    const double reading = effect->getParameter(kMeterIndex);
    if (reading > kFullScaleReading) {
      outGainDisplay->setFontColor(kRedCColor);
      outGainDisplay->setDirty(true);
    } else if (!(reading >= kFullScaleReading)) {
      outGainDisplay->setFontColor(kBlackCColor);
      outGainDisplay->setDirty(true);
    }
  }
  AEffGUIEditor::idle();
}

void EqEditor::valueChanged(CDrawContext* /*context*/, CControl* control) {
  const long tag = control->getTag();
  long index = -1;
  if (tag == eq::kOutGainTag) {
    index = eq::kOutGainTag;
  } else if (tag == eq::kGainTag || tag == eq::kWidthTag || tag == eq::kFreqTag || tag == eq::kBandMenuTag) {
    const long b = selectedBand();
    if (tag == eq::kBandMenuTag) visibleBand.store(b, std::memory_order_release);
    // The selector's tag follows the same rule; only band 1's choice lands on
    // an index the effect has (44, which it ignores).
    index = tag + 3 * b;
  }
  // A wheel notch on a box may follow a band step before the next idle; it
  // must start from the new band's value, not the old band's.
  if (tag == eq::kBandMenuTag) showSelectedBand();
  if (index < 0 || index >= kParameterCount) return;
  effect->setParameterAutomated(static_cast<vst2::int32>(index), control->getValue());
  control->setDirty(true);
}

void EqEditor::beginEdit(long index) {
  if (index >= eq::kGainTag && index <= eq::kFreqTag) index += 3 * selectedBand();
  AEffGUIEditor::beginEdit(index);
}

void EqEditor::endEdit(long index) {
  if (index >= eq::kGainTag && index <= eq::kFreqTag) index += 3 * selectedBand();
  AEffGUIEditor::endEdit(index);
}
