#include "lv2/port_layout.h"

#include <cmath>

#include "core/eq_program.h"
#include "dsp/level_meter.h"
#include "dsp/parameter_layout.h"
#include "dsp/parameter_mapping.h"

namespace veltris_lv2 {
namespace {

constexpr float kLevelFloorDbfs = -120.0f;
constexpr float kLevelCeilingDbfs = 12.0412f;  // a reading of 10: a peak of 4 or more

const char* const kGainSymbols[] = {"gain1", "gain2", "gain3", "gain4", "gain5",
                                    "gain6", "gain7", "gain8", "gain9", "gain10"};
const char* const kFreqSymbols[] = {"freq1", "freq2", "freq3", "freq4", "freq5",
                                    "freq6", "freq7", "freq8", "freq9", "freq10"};
const char* const kQSymbols[] = {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10"};
const char* const kGainNames[] = {"Gain 1", "Gain 2", "Gain 3", "Gain 4", "Gain 5",
                                  "Gain 6", "Gain 7", "Gain 8", "Gain 9", "Gain 10"};
const char* const kFreqNames[] = {"Frequency 1", "Frequency 2", "Frequency 3", "Frequency 4",
                                  "Frequency 5", "Frequency 6", "Frequency 7", "Frequency 8",
                                  "Frequency 9", "Frequency 10"};
const char* const kQNames[] = {"Q 1", "Q 2", "Q 3", "Q 4", "Q 5", "Q 6", "Q 7", "Q 8", "Q 9", "Q 10"};

}  // namespace

ControlPort controlPort(std::uint32_t port) {
  ControlPort c;
  if (port >= kFirstBandPort && port < kOutputGainPort) {
    const int band = static_cast<int>((port - kFirstBandPort) / kPortsPerBand) + 1;
    const auto role = (port - kFirstBandPort) % kPortsPerBand;
    using eq::BandRole;
    if (role == 0) {
      c = {Quantity::bandGain, band, eq::bandParameter(band, BandRole::gain), kGainSymbols[band - 1],
           kGainNames[band - 1], -20.0f, 20.0f, 0.0f};
    } else if (role == 1) {
      c = {Quantity::bandFrequency, band, eq::bandParameter(band, BandRole::frequency), kFreqSymbols[band - 1],
           kFreqNames[band - 1], 32.0f, 21000.0f, realValue(Quantity::bandFrequency, defaultBandFrequency(band))};
    } else {
      c = {Quantity::bandQ, band, eq::bandParameter(band, BandRole::width), kQSymbols[band - 1], kQNames[band - 1],
           0.1f, 6.5f, 0.5f};
    }
  } else if (port == kOutputGainPort) {
    c = {Quantity::outputGain, 0, eq::kOutGainIndex, "output_gain", "Output gain", -80.0f, 24.0f, 0.0f};
  } else if (port == kLevelPort) {
    c = {Quantity::level, 0, -1, "level", "Output level", kLevelFloorDbfs, kLevelCeilingDbfs, kLevelFloorDbfs};
  }
  return c;
}

std::uint32_t portOfParameter(int parameter) {
  for (std::uint32_t port = kFirstBandPort; port <= kOutputGainPort; ++port) {
    if (controlPort(port).parameter == parameter) return port;
  }
  return kPortCount;
}

float parameterValue(Quantity quantity, float real) {
  const double x = real;
  switch (quantity) {
    case Quantity::bandGain: return static_cast<float>(dsp::bandGainValue(x));
    case Quantity::bandFrequency: return static_cast<float>(dsp::bandFrequencyValue(x));
    case Quantity::bandQ: return static_cast<float>(dsp::bandQValue(x));
    case Quantity::outputGain: return static_cast<float>(dsp::outputGainValue(x));
    default: return 0.0f;
  }
}

float realValue(Quantity quantity, float value) {
  // Past 0..1 the maps leave float's range.
  const float normalised = dsp::clampUnit(value);
  switch (quantity) {
    case Quantity::bandGain: return static_cast<float>(dsp::bandGainDb(normalised));
    case Quantity::bandFrequency: return static_cast<float>(dsp::bandFrequencyHz(normalised));
    case Quantity::bandQ: return static_cast<float>(dsp::bandQ(normalised));
    case Quantity::outputGain: return static_cast<float>(dsp::outputGainDb(normalised));
    default: return 0.0f;
  }
}

float levelDbfs(float reading) {
  const double dbfs = LevelMeter::readingToDbfs(reading);
  if (!(dbfs > static_cast<double>(kLevelFloorDbfs))) return kLevelFloorDbfs;
  return dbfs < static_cast<double>(kLevelCeilingDbfs) ? static_cast<float>(dbfs) : kLevelCeilingDbfs;
}

float meterReading(float dbfs) {
  if (!(dbfs > kLevelFloorDbfs)) return static_cast<float>(LevelMeter::dbfsToReading(kLevelFloorDbfs));
  return static_cast<float>(LevelMeter::dbfsToReading(dbfs));
}

}  // namespace veltris_lv2
