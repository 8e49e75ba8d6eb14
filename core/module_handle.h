// SPDX-License-Identifier: MIT
#pragma once

// Records the module's own handle in moduleInstance where no start-up hook
// of the platform has done so already. Safe to call from any thread, any
// number of times.
void recordModuleInstance();
