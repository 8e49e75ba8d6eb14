// The Windows start-up hook: the loader hands the module's handle to DllMain
// before any entry point can run.
#include <windows.h>

#include "core/module_handle.h"
#include "vstgui/module.h"

void* moduleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/) {
  moduleInstance = instance;
  return TRUE;
}

// DllMain has done it.
void recordModuleInstance() {}
