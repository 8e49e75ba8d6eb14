// SPDX-License-Identifier: MIT
// Whole-file audio for the Windows tool, without libsndfile: WAV only, read
// from 16-, 24- and 32-bit integer or 32- and 64-bit float samples, written as
// 32-bit float so that nothing a plug-in produced is rounded away.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/lib/atomic_file.h"
#include "host/lib/audio_file.h"

namespace vsthost {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

float sampleAt(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
  if (format == kFormatFloat && bits == 32) {
    float value;
    const std::uint32_t raw = le32(p);
    std::memcpy(&value, &raw, sizeof value);
    return value;
  }
  if (format == kFormatFloat && bits == 64) {
    const std::uint64_t raw = le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return static_cast<float>(value);
  }
  if (bits == 16) return static_cast<float>(static_cast<std::int16_t>(le16(p))) / 32768.0f;
  if (bits == 24) {
    std::int32_t raw = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
    if ((raw & 0x800000) != 0) raw -= 0x1000000;
    return static_cast<float>(raw) / 8388608.0f;
  }
  return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(p))) / 2147483648.0);
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

}  // namespace

bool readAudio(const std::string& path, StereoAudio& audio, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
    error = path + " is not a WAV file";
    return false;
  }
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  const unsigned char* samples = nullptr;
  std::size_t sampleBytes = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = le32(data + at + 4);
    const std::size_t body = at + 8;
    const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
    if (std::memcmp(data + at, "fmt ", 4) == 0 && available >= 16) {
      format = le16(data + body);
      channels = le16(data + body + 2);
      rate = le32(data + body + 4);
      bits = le16(data + body + 14);
      if (format == kFormatExtensible && available >= 26) format = le16(data + body + 24);
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      samples = data + body;
      sampleBytes = available;
    }
    at = body + size + (size & 1u);
  }
  const bool known = (format == kFormatPcm && (bits == 16 || bits == 24 || bits == 32)) ||
                     (format == kFormatFloat && (bits == 32 || bits == 64));
  if (!known || samples == nullptr || rate == 0) {
    error = path + ": only 16-, 24- and 32-bit integer and 32- and 64-bit float WAV files are read";
    return false;
  }
  if (channels < 1 || channels > 2) {
    error = path + " has " + std::to_string(channels) + " channels; only mono and stereo files are supported";
    return false;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(channels) * (bits / 8u);
  const std::size_t frames = sampleBytes / frameBytes;
  audio.left.resize(frames);
  audio.right.resize(frames);
  audio.sampleRate = static_cast<int>(rate);
  audio.sourceFormat = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned char* frame = samples + i * frameBytes;
    audio.left[i] = sampleAt(frame, format, bits);
    audio.right[i] = channels == 2 ? sampleAt(frame + bits / 8u, format, bits) : audio.left[i];
  }
  audio.channels = channels;
  return true;
}

int outputFormatFor(const std::string& path, int /*sourceFormat*/, std::string& error) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "wav") return 1;
  error = "cannot write " + path + ": this build writes only .wav files";
  return 0;
}

bool writeAudio(const std::string& path, const StereoAudio& audio, std::string& error) {
  if (outputFormatFor(path, 0, error) == 0) return false;
  const std::uint32_t frames = static_cast<std::uint32_t>(audio.frames());
  const std::uint16_t channels = audio.channels == 1 ? 1 : 2;
  const std::uint32_t dataBytes = frames * 4u * channels;
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, kFormatFloat);
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(audio.sampleRate));
  put32(out, static_cast<std::uint32_t>(audio.sampleRate) * 4u * channels);
  put16(out, static_cast<std::uint16_t>(4u * channels));
  put16(out, 32);
  out += "data";
  put32(out, dataBytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (std::uint16_t c = 0; c < channels; ++c) {
      const float sample = c == 0 ? audio.left[i] : audio.right[i];
      std::uint32_t raw;
      std::memcpy(&raw, &sample, sizeof raw);
      put32(out, raw);
    }
  }
  return writeFileAtomically(path, out, error);
}

}  // namespace vsthost
