// SPDX-License-Identifier: MIT
// Settings that make each equaliser really filter, found through each
// plug-in's own parameter names and display texts.
#pragma once

#include <string>

#include "host/lib/plugin.h"

namespace bench {

// Each returns false, with `why` set, when the plug-in lacks a parameter it expects.
bool setUpVeltris(vsthost::Plugin& plugin, std::string& why);
// Ten bells at +6 dB, Q 1, spread from 32 Hz to 16 kHz.
bool setUpLspParametric(vsthost::Plugin& plugin, std::string& why);
// Both bells and both shelves at +6 dB.
bool setUpZamEq2(vsthost::Plugin& plugin, std::string& why);
// Low and high at +6 dB, mid at -6 dB.
bool setUpThreeBandEq(vsthost::Plugin& plugin, std::string& why);

}  // namespace bench
