// What the tool knows of Veltris beyond the binary interface: which of its
// parameters are gains, widths or frequencies, the texts its editor shows
// for them, and the way back from a physical value to a normalised one.
#pragma once

#include <string>

#include "dsp/parameter_layout.h"
#include "vst2/aeffect.h"

namespace veltris_cli {

// By identity and shape, not by name, so a renamed copy is still understood
// and a different plug-in that happens to share a name is not.
bool isVeltris(const vst2::AEffect& effect);

enum class Quantity { none, bandGain, bandQ, bandFrequency, outputGain };

Quantity veltrisQuantity(int index);

// dB, Q or Hz of a normalised value, through the plug-in's own mappings.
double physicalValue(Quantity quantity, float normalised);

// The text the plug-in's editor shows: "6.0 dB", "1000 Hz", "1.40".
std::string physicalText(Quantity quantity, float normalised);

// The same, with widths written the way --set takes them ("Q1.40").
std::string settingText(Quantity quantity, float normalised);

struct PhysicalRange {
  double low;
  double high;
};
PhysicalRange physicalRange(Quantity quantity);

// The normalised value for a physical one: the single-precision value
// nearest the exact inverse whose editor text matches what `physical` would
// print as, so "1000 Hz" does not come back as 999 Hz. `physical` must lie
// within physicalRange.
float normalisedFor(Quantity quantity, double physical);

// "a gain in dB", "a frequency in Hz", ... for messages.
const char* quantityDescription(Quantity quantity);
// "-20 dB to +20 dB", "32 Hz to 21000 Hz", ...
std::string rangeDescription(Quantity quantity);

}  // namespace veltris_cli
