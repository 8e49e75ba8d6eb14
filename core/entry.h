// SPDX-License-Identifier: MIT
#pragma once

#include "vst2/aeffect.h"

// What both entry points do: asks the host for its version and builds the
// effect with its editor, or answers null.
vst2::AEffect* createEffect(vst2::HostCallback host);

extern "C" vst2::AEffect* VSTPluginMain(vst2::HostCallback host);
