// SPDX-License-Identifier: MIT
#include "vst2/audioeffectx.h"

#include "vst2/aeffeditor.h"
#include "vst2/guarded_text.h"

#include <climits>

namespace {

// Hosts pass a key's modifiers as a float. One that no int can hold (NaN,
// infinity, garbage) carries no modifiers: converting it would be undefined.
int keyModifiers(float opt) {
  return opt >= static_cast<float>(INT_MIN) && opt < static_cast<float>(INT_MAX) ? static_cast<int>(opt) : 0;
}

}  // namespace

bool AudioEffectX::beginEdit(vst2::int32 index) { return callHost(vst2::audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(vst2::int32 index) { return callHost(vst2::audioMasterEndEdit, index) != 0; }

vst2::intptr AudioEffectX::dispatcher(vst2::int32 opcode, vst2::int32 index, vst2::intptr value, void* ptr, float opt) {
  using namespace vst2;
  switch (opcode) {
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effGetNumProgramCategories:
      return getNumCategories();
    case effGetProgramNameIndexed: {
      bool answered = false;
      writeGuardedText(ptr, limits::kProgramName,
                       [&](char* text) { answered = getProgramNameIndexed(static_cast<int32>(value), index, text); });
      return answered ? 1 : 0;
    }
    case effCopyProgram:
      return copyProgram(index) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effGetEffectName: {
      bool answered = false;
      writeGuardedText(ptr, limits::kEffectName, [&](char* text) { answered = getEffectName(text); });
      return answered ? 1 : 0;
    }
    case effGetVendorString: {
      bool answered = false;
      writeGuardedText(ptr, limits::kVendorText, [&](char* text) { answered = getVendorString(text); });
      return answered ? 1 : 0;
    }
    case effGetProductString: {
      bool answered = false;
      writeGuardedText(ptr, limits::kVendorText, [&](char* text) { answered = getProductString(text); });
      return answered ? 1 : 0;
    }
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      return ptr != nullptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
      return editor != nullptr ? editor->onKeyDown(index, static_cast<int>(value), keyModifiers(opt)) : 0;
    case effEditKeyUp:
      return editor != nullptr ? editor->onKeyUp(index, static_cast<int>(value), keyModifiers(opt)) : 0;
    case effSetEditKnobMode:
      return editor != nullptr ? editor->setKnobMode(static_cast<int>(value)) : 0;
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}
