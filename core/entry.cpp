// The library's outward face: the entry points that a host looks up.
#include <dlfcn.h>

#include <new>

#include "core/eq_effect_with_editor.h"
#include "vstgui/module.h"

void* moduleInstance = nullptr;

namespace {

void recordModuleInstance() {
  // The address of any function of this library finds the module it was loaded from.
  Dl_info info{};
  if (moduleInstance == nullptr && dladdr(reinterpret_cast<void*>(&recordModuleInstance), &info) != 0) {
    moduleInstance = info.dli_fbase;
  }
}

vst2::AEffect* createEffect(vst2::HostCallback host) {
  recordModuleInstance();
  if (host == nullptr) return nullptr;
  if (host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  try {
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

}  // namespace

extern "C" {

__attribute__((visibility("default"))) vst2::AEffect* VSTPluginMain(vst2::HostCallback host) {
  return createEffect(host);
}

// The classic entry name. C++ reserves `main` for the program's own, so the
// symbol is named at the assembler level.
__attribute__((visibility("default"))) vst2::AEffect* classicEntry(vst2::HostCallback host) __asm__("main");
vst2::AEffect* classicEntry(vst2::HostCallback host) { return createEffect(host); }

}
