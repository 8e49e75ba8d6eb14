#include "clap/state_chunk.h"

#include <cstring>

namespace veltris_clap {

namespace {

constexpr unsigned char kTag[4] = {'V', 'L', 'T', 'R'};
constexpr std::size_t kMostValues = 64;

void put32(unsigned char* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get32(const unsigned char* in) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(std::uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

std::uint32_t crc32(const unsigned char* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::size_t encodeState(const StateValue* values, std::size_t count, unsigned char* out) {
  std::memcpy(out, kTag, sizeof kTag);
  put32(out + 4, kStateVersion);
  put32(out + 8, static_cast<std::uint32_t>(count));
  unsigned char* at = out + 12;
  for (std::size_t i = 0; i < count; ++i, at += 8) {
    put32(at, values[i].id);
    put32(at + 4, bitsOf(values[i].value));
  }
  put32(at, crc32(out, static_cast<std::size_t>(at - out)));
  return stateChunkSize(count);
}

bool decodeState(const unsigned char* data, std::size_t size, const std::uint32_t* ids, std::size_t count,
                 StateValue* values) {
  if (data == nullptr || count > kMostValues || size != stateChunkSize(count)) return false;
  if (std::memcmp(data, kTag, sizeof kTag) != 0 || get32(data + 4) != kStateVersion || get32(data + 8) != count)
    return false;
  if (get32(data + size - 4) != crc32(data, size - 4)) return false;
  StateValue read[kMostValues];
  bool seen[kMostValues] = {};
  const unsigned char* at = data + 12;
  for (std::size_t i = 0; i < count; ++i, at += 8) {
    const std::uint32_t id = get32(at);
    const float value = floatOf(get32(at + 4));
    std::size_t slot = 0;
    while (slot < count && ids[slot] != id) ++slot;
    if (slot == count || seen[slot] || !(value >= 0.0f && value <= 1.0f)) return false;
    seen[slot] = true;
    read[i] = {id, value};
  }
  std::memcpy(values, read, count * sizeof *values);
  return true;
}

}  // namespace veltris_clap
