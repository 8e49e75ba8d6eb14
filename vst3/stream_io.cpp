// SPDX-License-Identifier: MIT
#include "vst3/stream_io.h"

namespace veltris_vst3 {

bool StreamSource::read(void* buffer, std::size_t size) {
  if (stream == nullptr || size > kMostStateBytes) return false;
  auto* at = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    vst3::int32 got = 0;
    if (stream->read(at, static_cast<vst3::int32>(size), &got) != vst3::kResultOk || got <= 0 ||
        static_cast<std::size_t>(got) > size) {
      return false;
    }
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeAll(vst3::IBStream* stream, const unsigned char* bytes, std::size_t size) {
  while (size > 0) {
    vst3::int32 wrote = 0;
    if (stream->write(const_cast<unsigned char*>(bytes), static_cast<vst3::int32>(size), &wrote) != vst3::kResultOk ||
        wrote <= 0 || static_cast<std::size_t>(wrote) > size) {
      return false;
    }
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace veltris_vst3
