// SPDX-License-Identifier: MIT
// Which parameter is which, as hosts number them. The effect, its editor, the
// tool and the validator all name parameters by these numbers, so this is the
// one place they are written.
#pragma once

#include "dsp/parameter_mapping.h"

namespace eq {

constexpr int kUniqueID = 0x6B375277;  // 'k7Rw'
constexpr int kNumParams = 45;

// Band k (1 to dsp::kBandCount) owns three neighbouring indices from 3(k-1),
// in this order.
enum class BandRole { gain = 0, width = 1, frequency = 2 };
constexpr int kRolesPerBand = 3;

constexpr int bandParameter(int band, BandRole role) { return kRolesPerBand * (band - 1) + static_cast<int>(role); }

constexpr int kSerialIndex = 30;
constexpr int kMeterIndex = 31;  // the published meter reading
constexpr int kOutGainIndex = 32;
constexpr int kFirstExtraIndex = 33;  // 33..42, one stored value per band; 43 and 44 store nothing

static_assert(bandParameter(dsp::kBandCount, BandRole::frequency) + 1 == kSerialIndex, "the bands come first");
static_assert(kFirstExtraIndex + dsp::kBandCount + 2 == kNumParams, "two indices without storage close the list");

// The band and role behind an index; false for the indices after the bands.
struct BandSlot {
  int band;
  BandRole role;
};
constexpr bool bandSlotOf(long index, BandSlot& slot) {
  if (index < 0 || index >= kRolesPerBand * dsp::kBandCount) return false;
  slot = {static_cast<int>(index / kRolesPerBand) + 1, static_cast<BandRole>(index % kRolesPerBand)};
  return true;
}

}  // namespace eq
