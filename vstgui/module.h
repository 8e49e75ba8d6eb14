// SPDX-License-Identifier: MIT
#pragma once

// The loaded module's own handle, recorded by the module's start-up code and
// read by the toolkit wherever the platform wants one for windows and resources.
extern void* moduleInstance;
