// SPDX-License-Identifier: MIT
#include "vst3/class_ids.h"

namespace veltris_vst3 {

void uidString(const vst3::Uid& uid, char (&text)[33]) {
  static const char kDigits[] = "0123456789ABCDEF";
  const vst3::uint32 groups[4] = {uid.l1, uid.l2, uid.l3, uid.l4};
  for (int g = 0; g < 4; ++g) {
    for (int d = 0; d < 8; ++d) text[g * 8 + d] = kDigits[(groups[g] >> (28 - 4 * d)) & 0xF];
  }
  text[32] = '\0';
}

}  // namespace veltris_vst3
