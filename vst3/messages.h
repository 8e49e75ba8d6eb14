// SPDX-License-Identifier: MIT
// What the component tells its controller over the host's connection.
#pragma once

namespace veltris_vst3 {

constexpr const char* kSharedEffectMessage = "veltris.shared-effect";
constexpr const char* kTokenAttribute = "token";

}  // namespace veltris_vst3
