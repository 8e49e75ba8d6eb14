#include "vst3/state_chunk.h"

#include <cmath>
#include <cstring>

namespace veltris_vst3 {
namespace {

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

// Our own chunk, read from the stream as far as its header says it goes; what
// follows it in the stream is not ours.
bool readOwnChunk(ByteSource& source, const unsigned char* head, StoredValues& values) {
  unsigned char bytes[kMostStateBytes];
  std::memcpy(bytes, head, 4);
  if (!source.read(bytes + 4, eq::kSavedStateHeaderBytes - 4)) return false;
  const std::size_t size = eq::savedStateSize(bytes);
  if (size == 0 || !source.read(bytes + eq::kSavedStateHeaderBytes, size - eq::kSavedStateHeaderBytes)) return false;
  return eq::readSavedState(bytes, size, values);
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

bool readState(ByteSource& source, StoredValues& values) {
  unsigned char head[4];
  if (!source.read(head, sizeof head)) return false;
  if (std::memcmp(head, "CcnK", 4) == 0) return readVst2Program(source, values, false);
  return readOwnChunk(source, head, values);  // which refuses any other tag
}

}  // namespace veltris_vst3
