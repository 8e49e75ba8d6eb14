// What IComponent::getState writes and setState reads: the program's values
// by parameter ID, versioned and checksummed, so that a later release still
// reads it and a truncated, corrupt or foreign chunk is refused whole. A VST 2
// program (.fxp) or bank (.fxb) of the VST 2 Veltris, which hosts hand over
// when the VST 3 replaces a saved VST 2 instance, is read as well.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/parameter_table.h"

namespace veltris_vst3 {

// Values by effect index (eq::kBypassIndex for the bypass), normalised.
struct StoredValues {
  static constexpr int kSlots = eq::kBypassIndex + 1;
  float value[kSlots] = {};
  bool present[kSlots] = {};
};

// Where the bytes come from: each call reads exactly `size` bytes or fails.
class ByteSource {
 public:
  virtual bool read(void* buffer, std::size_t size) = 0;

 protected:
  ~ByteSource() = default;
};

constexpr std::size_t kMostStateBytes = 4096;

// The chunk of every stored row (all but the read-only ones). Returns its
// length; 0 if `capacity` is too small.
std::size_t writeState(const StoredValues& values, unsigned char* out, std::size_t capacity);

// Fills `values` only when the whole chunk or VST 2 program reads cleanly;
// otherwise leaves it alone and returns false.
bool readState(ByteSource& source, StoredValues& values);

}  // namespace veltris_vst3
