#include "host/cli/veltris_parameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/parameter_mapping.h"
#include "editor/value_texts.h"

namespace veltris_cli {
namespace {

// How far from the exact inverse the search for a value with the right text
// may go; one step changes a frequency by well under a thousandth of a hertz.
constexpr int kSearchSteps = 256;

double exactInverse(Quantity quantity, double x) {
  switch (quantity) {
    case Quantity::bandGain:
      return dsp::bandGainValue(x);
    case Quantity::bandFrequency:
      return dsp::bandFrequencyValue(x);
    case Quantity::bandQ:
      return dsp::bandQValue(x);
    case Quantity::outputGain:
      return dsp::outputGainValue(x);
    case Quantity::none:
      break;
  }
  return x;
}

// The text `physical` itself would print as, in the editor's format.
std::string textOfPhysical(Quantity quantity, double physical) {
  char text[kValueTextSize];
  switch (quantity) {
    case Quantity::bandFrequency:
      hertzText(physical, text);
      break;
    case Quantity::bandQ:
      qText(physical, text);
      break;
    default:
      decibelText(physical, text);
      break;
  }
  return text;
}

}  // namespace

bool isVeltris(const vst2::AEffect& effect) {
  return effect.uniqueID == eq::kUniqueID && effect.numParams == eq::kNumParams;
}

Quantity veltrisQuantity(int index) {
  if (index == eq::kOutGainIndex) return Quantity::outputGain;
  eq::BandSlot slot{};
  if (!eq::bandSlotOf(index, slot)) return Quantity::none;
  switch (slot.role) {
    case eq::BandRole::gain:
      return Quantity::bandGain;
    case eq::BandRole::width:
      return Quantity::bandQ;
    case eq::BandRole::frequency:
      break;
  }
  return Quantity::bandFrequency;
}

double physicalValue(Quantity quantity, float normalised) {
  switch (quantity) {
    case Quantity::bandGain:
      return dsp::bandGainDb(normalised);
    case Quantity::bandQ:
      return dsp::bandQ(normalised);
    case Quantity::bandFrequency:
      return dsp::bandFrequencyHz(normalised);
    case Quantity::outputGain:
      return dsp::outputGainDb(normalised);
    case Quantity::none:
      break;
  }
  return normalised;
}

std::string physicalText(Quantity quantity, float normalised) {
  if (quantity == Quantity::none) return {};
  return textOfPhysical(quantity, physicalValue(quantity, normalised));
}

std::string settingText(Quantity quantity, float normalised) {
  const std::string text = physicalText(quantity, normalised);
  return quantity == Quantity::bandQ ? "Q" + text : text;
}

PhysicalRange physicalRange(Quantity quantity) {
  switch (quantity) {
    case Quantity::bandGain:
      return {-20.0, 20.0};
    case Quantity::bandQ:
      return {dsp::bandQ(0.f), dsp::bandQ(1.f)};
    case Quantity::bandFrequency:
      return {dsp::bandFrequencyHz(0.f), dsp::bandFrequencyHz(1.f)};
    case Quantity::outputGain:
      return {dsp::outputGainDb(0.f), dsp::outputGainDb(1.f)};
    case Quantity::none:
      break;
  }
  return {0.0, 1.0};
}

float normalisedFor(Quantity quantity, double physical) {
  const float start = static_cast<float>(std::clamp(exactInverse(quantity, physical), 0.0, 1.0));
  const std::string wanted = textOfPhysical(quantity, physical);
  if (physicalText(quantity, start) == wanted) return start;
  float up = start;
  float down = start;
  for (int step = 0; step < kSearchSteps; ++step) {
    up = std::min(std::nextafter(up, 2.f), 1.f);
    down = std::max(std::nextafter(down, -1.f), 0.f);
    if (physicalText(quantity, up) == wanted) return up;
    if (physicalText(quantity, down) == wanted) return down;
  }
  // No value prints as asked (e.g. between two representable frequencies
  // near the top of the range): the nearest one it is.
  return start;
}

const char* quantityDescription(Quantity quantity) {
  switch (quantity) {
    case Quantity::bandGain:
      return "a band gain in dB";
    case Quantity::bandQ:
      return "a width, given as Q";
    case Quantity::bandFrequency:
      return "a frequency in Hz";
    case Quantity::outputGain:
      return "an output gain in dB";
    case Quantity::none:
      break;
  }
  return "a normalised value";
}

std::string rangeDescription(Quantity quantity) {
  switch (quantity) {
    case Quantity::bandGain:
      return "-20 dB to +20 dB";
    case Quantity::bandQ:
      return "Q0.1 to Q6.5";
    case Quantity::bandFrequency:
      return "32 Hz to 21 kHz";
    case Quantity::outputGain:
      return "-80 dB to +24 dB";
    case Quantity::none:
      break;
  }
  return "0 to 1";
}

}  // namespace veltris_cli
