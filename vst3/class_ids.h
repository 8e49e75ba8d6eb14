// SPDX-License-Identifier: MIT
// Veltris's two VST 3 classes. Their IDs follow the published convention for
// a VST 3 that replaces a VST 2 plug-in (the VST 2 unique ID 'k7Rw' and the
// name "veltris"), so that hosts that know the VST 2 Veltris take the VST 3
// in its place. The 32-digit strings are how moduleinfo.json, host caches
// and session files write them.
#pragma once

#include "dsp/parameter_layout.h"
#include "vst3/interface/base.h"

namespace veltris_vst3 {

constexpr vst3::Uid kComponentUid = vst3::vst2CompatibleUid(eq::kUniqueID, "veltris", false);
constexpr vst3::Uid kControllerUid = vst3::vst2CompatibleUid(eq::kUniqueID, "veltris", true);

static_assert(kComponentUid.l1 == 0x5653546B && kComponentUid.l2 == 0x37527776 && kComponentUid.l3 == 0x656C7472 &&
                  kComponentUid.l4 == 0x69730000,
              "5653546B37527776656C747269730000, the ID sessions were saved with");

// "5653546B37527776656C747269730000".
void uidString(const vst3::Uid& uid, char (&text)[33]);

}  // namespace veltris_vst3
