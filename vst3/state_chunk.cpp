#include "vst3/state_chunk.h"

#include <cmath>
#include <cstring>

namespace veltris_vst3 {
namespace {

// 'VLT3', then little-endian: version, entry count, (ID, value bits) per
// entry, and the CRC-32 of everything before it. Later versions may add IDs
// (read as unknown and skipped here) but keep this layout.
constexpr unsigned char kMagic[4] = {'V', 'L', 'T', '3'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMostEntries = (kMostStateBytes - 16) / 8;

std::uint32_t crc32(const unsigned char* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putLe(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint32_t getLe(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}
std::uint32_t getBe(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | at[i];
  return v;
}
float bitsToFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
bool isNormalised(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }

// A row is stored unless only the effect writes it (the meter).
bool isStored(const eq::ParameterInfo& row) { return (row.flags & eq::kReadOnly) == 0; }

bool readOwnChunk(ByteSource& source, const unsigned char* head, StoredValues& values) {
  unsigned char bytes[kMostStateBytes];
  std::memcpy(bytes, head, 4);
  if (!source.read(bytes + 4, 8)) return false;
  const std::uint32_t version = getLe(bytes + 4);
  const std::uint32_t count = getLe(bytes + 8);
  if (version < 1 || count > kMostEntries) return false;
  const std::size_t end = 12 + std::size_t{count} * 8;
  if (!source.read(bytes + 12, end - 12 + 4)) return false;
  if (crc32(bytes, end) != getLe(bytes + end)) return false;

  StoredValues read;
  for (std::uint32_t e = 0; e < count; ++e) {
    const std::uint32_t id = getLe(bytes + 12 + 8 * e);
    const float value = bitsToFloat(getLe(bytes + 16 + 8 * e));
    if (!isNormalised(value)) return false;
    const eq::ParameterInfo* row = eq::parameterInfoForId(id);
    if (row == nullptr || !isStored(*row)) continue;  // from a later release
    read.value[row->index] = value;
    read.present[row->index] = true;
  }
  values = read;
  return true;
}

// The VST 2 program: 'CcnK', size, 'FxCk', version, ID, plug-in version,
// parameter count, a 28-byte name, then every parameter, all big-endian.
// A bank ('FxBk') holds a 128-byte reserve and then its programs; the VST 2
// Veltris has one.
bool readVst2Program(ByteSource& source, StoredValues& values, bool insideBank) {
  unsigned char header[52];
  if (!source.read(header, sizeof header)) return false;
  const bool bank = std::memcmp(header + 4, "FxBk", 4) == 0;
  if (!bank && std::memcmp(header + 4, "FxCk", 4) != 0) return false;
  if (getBe(header + 12) != static_cast<std::uint32_t>(eq::kUniqueID)) return false;
  const std::uint32_t count = getBe(header + 20);
  if (bank) {
    if (insideBank || count < 1) return false;
    unsigned char reserve[128 - 28];  // the rest of the bank's reserve after the 28 bytes read as a name
    unsigned char magic[4];
    if (!source.read(reserve, sizeof reserve) || !source.read(magic, 4) || std::memcmp(magic, "CcnK", 4) != 0) {
      return false;
    }
    return readVst2Program(source, values, true);
  }
  if (count != static_cast<std::uint32_t>(eq::kNumParams)) return false;
  unsigned char raw[4 * eq::kNumParams];
  if (!source.read(raw, sizeof raw)) return false;
  StoredValues read;
  for (int i = 0; i < eq::kNumParams; ++i) {
    const float value = bitsToFloat(getBe(raw + 4 * i));
    if (!isNormalised(value)) return false;
    if (i == eq::kMeterIndex) continue;  // what the meter last read means nothing now
    read.value[i] = value;
    read.present[i] = true;
  }
  values = read;
  return true;
}

}  // namespace

std::size_t writeState(const StoredValues& values, unsigned char* out, std::size_t capacity) {
  std::uint32_t count = 0;
  for (int r = 0; r < eq::kParameterRowCount; ++r) {
    const eq::ParameterInfo& row = eq::parameterRow(r);
    if (isStored(row) && values.present[row.index]) ++count;
  }
  const std::size_t size = 12 + std::size_t{count} * 8 + 4;
  if (out == nullptr || capacity < size) return 0;
  std::memcpy(out, kMagic, 4);
  putLe(out + 4, kVersion);
  putLe(out + 8, count);
  unsigned char* at = out + 12;
  for (int r = 0; r < eq::kParameterRowCount; ++r) {
    const eq::ParameterInfo& row = eq::parameterRow(r);
    if (!isStored(row) || !values.present[row.index]) continue;
    std::uint32_t bits;
    std::memcpy(&bits, &values.value[row.index], sizeof bits);
    putLe(at, row.id);
    putLe(at + 4, bits);
    at += 8;
  }
  putLe(at, crc32(out, size - 4));
  return size;
}

bool readState(ByteSource& source, StoredValues& values) {
  unsigned char head[4];
  if (!source.read(head, sizeof head)) return false;
  if (std::memcmp(head, kMagic, 4) == 0) return readOwnChunk(source, head, values);
  if (std::memcmp(head, "CcnK", 4) == 0) return readVst2Program(source, values, false);
  return false;
}

}  // namespace veltris_vst3
