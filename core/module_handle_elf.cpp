// SPDX-License-Identifier: MIT
// On ELF systems nothing runs at load with the module's handle in hand, so the
// entry point finds it: the address of any function of this library finds the
// module it was loaded from.
#include <dlfcn.h>

#include <mutex>

#include "core/module_handle.h"
#include "vstgui/module.h"

void* moduleInstance = nullptr;

void recordModuleInstance() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&recordModuleInstance), &info) != 0) moduleInstance = info.dli_fbase;
  });
}
