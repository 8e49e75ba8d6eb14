// SPDX-License-Identifier: MIT
// Reference counting and interface lookup for our objects, which hosts own
// through FUnknown: each class lists the interfaces it answers for.
#pragma once

#include <atomic>

#include "vst3/interface/base.h"

namespace veltris_vst3 {

class RefCount {
 public:
  vst3::uint32 add() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
  // 0 when the caller must delete the object.
  vst3::uint32 drop() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<vst3::uint32> count{1};
};

// Sets *obj to `self` as interface I and takes a reference, when iid names I.
template <typename I, typename Self>
bool answer(const vst3::TUID wanted, Self* self, void** obj) {
  if (!I::iid.matches(wanted)) return false;
  *obj = static_cast<I*>(self);
  self->addRef();
  return true;
}

}  // namespace veltris_vst3
