// The plug-in's saved state: a versioned chunk of every CLAP parameter's
// effect value, closed by a CRC-32, so that a host's truncated, damaged or
// foreign data is refused whole instead of loading half a setting.
//
//   "VLTR"  u32 version (1)  u32 count  count x (u32 id, f32 value)  u32 crc
//
// All little-endian; the CRC covers everything before it. Values are the
// effect's own (normalised, 0/1 for the bypass), so a round trip is exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltris_clap {

constexpr std::uint32_t kStateVersion = 1;

struct StateValue {
  std::uint32_t id;
  float value;
};

// Room for the chunk of `count` values.
constexpr std::size_t stateChunkSize(std::size_t count) { return 16 + 8 * count; }

// Writes the chunk into out (at least stateChunkSize(count) bytes); its size.
std::size_t encodeState(const StateValue* values, std::size_t count, unsigned char* out);

// Reads a chunk of exactly `count` values into values: true only if the size,
// the tag, the version and the CRC are right, every ID is one of `ids`, none
// twice, and every value is finite within 0..1. values is written only then.
bool decodeState(const unsigned char* data, std::size_t size, const std::uint32_t* ids, std::size_t count,
                 StateValue* values);

std::uint32_t crc32(const unsigned char* data, std::size_t size);

}  // namespace veltris_clap
