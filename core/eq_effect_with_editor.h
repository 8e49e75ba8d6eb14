// SPDX-License-Identifier: MIT
// The effect that the entry point hands out: the equaliser with its editor,
// to which every parameter change is passed on.
#pragma once

#include "core/eq_effect.h"

class EqEffectWithEditor : public EqEffect {
 public:
  explicit EqEffectWithEditor(vst2::HostCallback host);
  ~EqEffectWithEditor() override = default;

  void setParameter(vst2::int32 index, float value) override;
  bool getEffectName(char* name) override { return EqEffect::getEffectName(name); }
  bool getProductString(char* text) override { return EqEffect::getProductString(text); }
  vst2::int32 getVendorVersion() override { return EqEffect::getVendorVersion(); }
  // The content scale that hosts hand over this way ('PreS', 'AeCs', the scale in opt).
  vst2::intptr vendorSpecific(vst2::int32 index, vst2::intptr value, void* ptr, float opt) override;
};

// Set for good once an editor could not be made; the entry point then refuses.
bool editorAllocationFailed();
