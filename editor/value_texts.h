// SPDX-License-Identifier: MIT
// The texts that the editor's boxes show, from the parameter table's maps,
// which the filters and the gain stage use too. The tool prints and matches
// the same texts, so a value typed on its command line reads back in the
// editor as typed. They are shorter than the table's host texts: the
// editor's boxes are 40 pixels wide.
#pragma once

#include <cstddef>

#include "dsp/parameter_table.h"

// What a converter may write, terminating zero included.
constexpr std::size_t kValueTextSize = 256;

// Of a normalised value, as the number boxes call them.
void gainToText(float value, char* text);
void freqToText(float value, char* text);
void widthToText(float value, char* text);
void outGainToText(float value, char* text);

// Of a physical value: decibels (both gains), hertz, Q.
void decibelText(double db, char* text);
void hertzText(double hz, char* text);
void qText(double q, char* text);

// The one of those three a quantity shows in ("6.0 dB", "1000 Hz", "1.40");
// empty for the level and the bypass, which have no box.
void editorText(eq::Quantity quantity, double physical, char* text);
