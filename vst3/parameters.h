// SPDX-License-Identifier: MIT
// The table's rows as VST 3 parameters: every row is one, with the row's ID
// (the effect's index, stable for ever), in the table's order. Band k's rows
// belong to unit k; the output gain, the meter and the bypass to the root.
#pragma once

#include "dsp/parameter_table.h"
#include "vst3/interface/vst.h"

namespace veltris_vst3 {

constexpr vst3::int32 kParameterCount = eq::kParameterRowCount;
constexpr vst3::int32 kUnitCount = 1 + dsp::kBandCount;  // the root, then one per band

const eq::ParameterInfo* rowOfId(vst3::ParamID id);
void describeParameter(const eq::ParameterInfo& row, vst3::ParameterInfo& info);
void describeUnit(vst3::int32 index, vst3::UnitInfo& info);

// Both allocate nothing and lock nothing: hosts call them on the audio thread.
double toPlain(const eq::ParameterInfo& row, double normalised);
double toNormalisedClamped(const eq::ParameterInfo& row, double plain);

void toString128(const char* ascii, vst3::String128 out);
// False for text that is not plain ASCII or longer than the parse takes.
bool fromString128(const vst3::TChar* text, char* out, int capacity);

}  // namespace veltris_vst3
