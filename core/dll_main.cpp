// SPDX-License-Identifier: MIT
// The Windows start-up hook: the loader hands the module's handle to DllMain
// before any entry point can run.
#include <windows.h>

#include "core/module_handle.h"
#include "vstgui/module.h"

// The C++ runtime linked into the DLL keeps an emergency pool for exceptions
// thrown when memory runs out (18.5 KiB on 32-bit), taken from the C heap the
// whole process shares at load and never given back; this is its release,
// which the runtime keeps for leak checkers.
namespace __gnu_cxx {
void __freeres() noexcept;
}

void* moduleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  moduleInstance = instance;
  // A host that scans or reloads plug-ins unloads the DLL many times over in
  // one process; at process exit (reserved set) nothing needs giving back.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}

// DllMain has done it.
void recordModuleInstance() {}
