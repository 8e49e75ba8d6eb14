// SPDX-License-Identifier: MIT
// What the tool knows of Veltris beyond the binary interface: which of its
// parameters are gains, widths or frequencies (from the parameter table), the
// texts its editor shows for them, and the way back from a physical value to
// a normalised one.
#pragma once

#include <optional>
#include <string>

#include "dsp/parameter_table.h"
#include "vst2/aeffect.h"

namespace veltris_cli {

// By identity and shape, not by name, so a renamed copy is still understood
// and a different plug-in that happens to share a name is not.
bool isVeltris(const vst2::AEffect& effect);

using eq::Quantity;

// The quantity of a setting VST 2 hosts see; none for the indices that hold
// no physical value (the serial value, the meter, the stored extras).
std::optional<Quantity> veltrisQuantity(int index);

// dB, Q or Hz of a normalised value, through the plug-in's own mappings.
double physicalValue(Quantity quantity, float normalised);

// The text the plug-in's editor shows: "6.0 dB", "1000 Hz", "1.40"; empty
// without a quantity.
std::string physicalText(std::optional<Quantity> quantity, float normalised);

// The same, with widths written the way --set takes them ("Q1.40").
std::string settingText(std::optional<Quantity> quantity, float normalised);

struct PhysicalRange {
  double low;
  double high;
};
// The values at the ends of the normalised range.
PhysicalRange physicalRange(Quantity quantity);

// The normalised value for a physical one: the single-precision value
// nearest the exact inverse whose editor text matches what `physical` would
// print as, so "1000 Hz" does not come back as 999 Hz. `physical` must lie
// within physicalRange.
float normalisedFor(Quantity quantity, double physical);

// "a band gain in dB", "a frequency in Hz", ... for messages; "a normalised
// value" without a quantity.
const char* quantityDescription(std::optional<Quantity> quantity);
// "-20 dB to +20 dB", "32 Hz to 21 kHz", ...
std::string rangeDescription(Quantity quantity);

}  // namespace veltris_cli
