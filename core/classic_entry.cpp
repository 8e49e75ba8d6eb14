// The classic entry name, which hosts look for when VSTPluginMain is missing.
// C++ reserves `main` for a program's own, so the symbol is named at the
// assembler level.
#include "core/entry.h"

extern "C" __attribute__((visibility("default"))) vst2::AEffect* classicEntry(vst2::HostCallback host)
    __asm__("main");

vst2::AEffect* classicEntry(vst2::HostCallback host) { return createEffect(host); }
