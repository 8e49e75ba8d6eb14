// SPDX-License-Identifier: MIT
// The 2.x extensions of the effect base: identity, categories and the edit
// bracket that tells the host a user gesture begins and ends.
#pragma once

#include "vst2/audioeffect.h"

class AudioEffectX : public AudioEffect {
 public:
  using AudioEffect::AudioEffect;

  virtual bool getProgramNameIndexed(vst2::int32 /*category*/, vst2::int32 /*index*/, char* /*text*/) { return false; }
  virtual bool copyProgram(vst2::int32 /*destination*/) { return false; }
  virtual vst2::int32 getNumCategories() { return 1; }
  virtual bool canParameterBeAutomated(vst2::int32 index) { return index >= 0 && index < getNumParams(); }
  virtual vst2::int32 getPlugCategory() { return vst2::kCategoryUnknown; }
  virtual bool getEffectName(char* /*name*/) { return false; }
  virtual bool getVendorString(char* /*text*/) { return false; }
  virtual bool getProductString(char* /*text*/) { return false; }
  virtual vst2::int32 getVendorVersion() { return 0; }
  virtual vst2::int32 canDo(const char* /*text*/) { return 0; }
  virtual vst2::int32 getVstVersion() { return 2300; }

  virtual bool beginEdit(vst2::int32 index);
  virtual bool endEdit(vst2::int32 index);
  // Lets the host run its idle work while the plug-in holds the user-interface thread.
  void masterIdle() { callHost(vst2::audioMasterIdle); }
  // Asks the host to make the editor's window this size; true when it did.
  bool sizeWindow(vst2::int32 width, vst2::int32 height) {
    return callHost(vst2::audioMasterSizeWindow, width, height) != 0;
  }
  // effVendorSpecific: what a host asks beyond the opcodes; 0 when not understood.
  virtual vst2::intptr vendorSpecific(vst2::int32 /*index*/, vst2::intptr /*value*/, void* /*ptr*/, float /*opt*/) {
    return 0;
  }

  vst2::intptr dispatcher(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt) override;
};
