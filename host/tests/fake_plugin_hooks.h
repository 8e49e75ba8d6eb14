// SPDX-License-Identifier: MIT
// What the fake plug-in and the tests driving it agree on.
#pragma once

#include "vst2/aeffect.h"

namespace fakehooks {

constexpr vst2::int32 kUniqueId = vst2::fourCharCode('F', 'k', 'G', 'n');

// effVendorSpecific indices.
constexpr vst2::int32 kAskHost = 1;          // value = host opcode; result = the host's answer
constexpr vst2::int32 kCallFromThreads = 2;  // kThreads threads make kCallsPerThread calls each

constexpr int kThreads = 4;
constexpr int kCallsPerThread = 250;

// The host call the fake makes from inside effClose.
constexpr vst2::int32 kClosingCall = vst2::audioMasterIOChanged;

}  // namespace fakehooks
