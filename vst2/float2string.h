// SPDX-License-Identifier: MIT
#pragma once

// Writes the interface's classic eight-character rendering of a value into `text`
// (at least 9 bytes): digits are truncated, never rounded.
void float2string(float value, char* text);
