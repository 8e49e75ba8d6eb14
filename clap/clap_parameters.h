// SPDX-License-Identifier: MIT
// Which of the table's rows a CLAP host sees and in which units: every row a
// user sets (the band parameters, the output gain, the bypass), in the
// table's order. A host's generic slider is linear in the plain value, so the
// gains are plain decibels, while frequency and Q keep the plug-in's own 0..1
// scale, on which the middle of the slider is the middle of the editor box's
// range. Texts, parses and ranges all come from the table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clap/interface/extensions_abi.h"
#include "dsp/parameter_table.h"

namespace veltris_clap {

// The rows, 0..parameterCount()-1 in CLAP's index order.
std::uint32_t parameterCount();
const eq::ParameterInfo* parameterAt(std::uint32_t index);
// The row of a CLAP parameter ID, or nullptr for one that is none of ours.
const eq::ParameterInfo* parameterWithId(clapabi::Id id);

void describe(const eq::ParameterInfo& row, clapabi::ParamInfo& info);

// Plain values are held to the row's range (NaN to its minimum) before use.
double clampPlain(const eq::ParameterInfo& row, double plain);
// The effect's value (normalised, or 0/1 for the bypass) for a plain value, and back.
float effectValue(const eq::ParameterInfo& row, double plain);
double plainValue(const eq::ParameterInfo& row, float effect);

// The table's text of a plain value, unit included; false if size is 0.
bool plainText(const eq::ParameterInfo& row, double plain, char* text, std::size_t size);
// What a user typed, as a plain value; false (plain unchanged) for anything
// the table does not parse or that lies outside the row's range.
bool parsePlain(const eq::ParameterInfo& row, const char* text, double& plain);

}  // namespace veltris_clap
