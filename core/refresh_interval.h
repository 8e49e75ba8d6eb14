// SPDX-License-Identifier: MIT
// How often the effect takes up new settings: every so many samples it
// designs its filters again from the parameters. Hosts and tools that wait
// for a setting to be heard size their waits from this.
#pragma once

#include "vst2/aeffect.h"

namespace eq {
constexpr vst2::int32 kRefreshInterval = 10000;
}  // namespace eq
