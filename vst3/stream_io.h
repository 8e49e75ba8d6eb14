// SPDX-License-Identifier: MIT
// Reading and writing a host's IBStream whole: hosts may move fewer bytes
// per call than asked, and a stream that moves none has ended.
#pragma once

#include <cstddef>

#include "vst3/interface/base.h"
#include "vst3/state_chunk.h"

namespace veltris_vst3 {

class StreamSource final : public ByteSource {
 public:
  explicit StreamSource(vst3::IBStream* s) : stream(s) {}
  bool read(void* buffer, std::size_t size) override;

 private:
  vst3::IBStream* stream;
};

bool writeAll(vst3::IBStream* stream, const unsigned char* bytes, std::size_t size);

}  // namespace veltris_vst3
