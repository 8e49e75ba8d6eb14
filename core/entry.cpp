// SPDX-License-Identifier: MIT
// The library's outward face: the entry point that a host looks up.
#include "core/entry.h"

#include <new>

#include "core/eq_effect_with_editor.h"
#include "core/module_handle.h"

vst2::AEffect* createEffect(vst2::HostCallback host) {
  try {
    recordModuleInstance();
    if (host == nullptr) return nullptr;
    if (host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    auto* effect = new (std::nothrow) EqEffectWithEditor(host);
    if (effect == nullptr) return nullptr;
    if (editorAllocationFailed()) {
      delete effect;
      return nullptr;
    }
    return effect->getAeffect();
  } catch (...) {
    // Nothing may escape into the host.
    return nullptr;
  }
}

extern "C" {

__attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
  return createEffect(host);
}
}
