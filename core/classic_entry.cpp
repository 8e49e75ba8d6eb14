// SPDX-License-Identifier: MIT
// The classic entry name, which hosts look for when VSTPluginMain is missing,
// and the only one of the 32-bit Windows DLL. C++ reserves `main` for a
// program's own, so the symbol is named at the assembler level, with the
// prefix the platform puts before C names (an underscore on 32-bit Windows,
// none on Linux and 64-bit Windows).
#include "core/entry.h"

#define VELTRIS_STRINGIFY_EXPANDED(x) #x
#define VELTRIS_STRINGIFY(x) VELTRIS_STRINGIFY_EXPANDED(x)

extern "C" __attribute__((visibility("default"))) vst2::AEffect* classicEntry(vst2::HostCallback host) __asm__(
    VELTRIS_STRINGIFY(__USER_LABEL_PREFIX__) "main");

vst2::AEffect* classicEntry(vst2::HostCallback host) { return createEffect(host); }
