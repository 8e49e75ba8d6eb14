#include "host/lib/audio_file.h"

#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/lib/atomic_file.h"

namespace vsthost {
namespace {

constexpr sf_count_t kChunkFrames = 4096;

std::string lowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

bool readAudio(const std::string& path, StereoAudio& audio, std::string& error) {
  // libsndfile words a missing file as a "System error"; say it plainly.
  if (::access(path.c_str(), R_OK) != 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (info.channels < 1 || info.channels > 2) {
    error = path + " has " + std::to_string(info.channels) + " channels; only mono and stereo files are supported";
    sf_close(file);
    return false;
  }
  const auto channels = static_cast<std::size_t>(info.channels);
  StereoAudio result;
  result.sampleRate = info.samplerate;
  result.sourceFormat = info.format;
  if (info.frames > 0) {
    result.left.reserve(static_cast<std::size_t>(info.frames));
    result.right.reserve(static_cast<std::size_t>(info.frames));
  }
  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(file, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
      result.left.push_back(chunk[i * channels]);
      result.right.push_back(chunk[i * channels + channels - 1]);
    }
  }
  const int status = sf_error(file);
  const std::string why = sf_strerror(file);
  sf_close(file);
  if (status != SF_ERR_NO_ERROR) {
    error = "cannot read " + path + ": " + why;
    return false;
  }
  audio = std::move(result);
  return true;
}

int outputFormatFor(const std::string& path, int sourceFormat, std::string& error) {
  const std::string ext = lowerExtension(path);
  const int sourceSubtype = sourceFormat & SF_FORMAT_SUBMASK;
  // 16- and 24-bit sources keep their resolution and double sources stay
  // double; anything else is written as float so that levels above full
  // scale survive. FLAC holds only integers.
  const bool keepInteger = sourceSubtype == SF_FORMAT_PCM_16 || sourceSubtype == SF_FORMAT_PCM_24;
  const bool keepFloating = keepInteger || sourceSubtype == SF_FORMAT_DOUBLE;
  if (ext == "wav") return SF_FORMAT_WAV | (keepFloating ? sourceSubtype : SF_FORMAT_FLOAT);
  if (ext == "aiff" || ext == "aif") return SF_FORMAT_AIFF | (keepFloating ? sourceSubtype : SF_FORMAT_FLOAT);
  if (ext == "flac") return SF_FORMAT_FLAC | (keepInteger ? sourceSubtype : SF_FORMAT_PCM_24);
  if (ext == "ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  error = "cannot tell the output format of " + path + ": use .wav, .flac, .aiff or .ogg";
  return 0;
}

bool writeAudio(const std::string& path, const StereoAudio& audio, std::string& error) {
  const int format = outputFormatFor(path, audio.sourceFormat, error);
  if (format == 0) return false;
  if (audio.left.size() != audio.right.size()) {
    error = "cannot write " + path + ": the two channels differ in length";
    return false;
  }
  SF_INFO info{};
  info.samplerate = audio.sampleRate;
  info.channels = 2;
  info.format = format;
  if (audio.sampleRate <= 0 || !sf_format_check(&info)) {
    error =
        "cannot write " + path + ": the format does not support stereo at " + std::to_string(audio.sampleRate) + " Hz";
    return false;
  }

  AtomicFile temp(path);
  if (temp.fd() < 0) {
    error = "cannot create a file beside " + path + ": " + temp.openError();
    return false;
  }
  SNDFILE* file = sf_open_fd(temp.fd(), SFM_WRITE, &info, SF_FALSE);
  if (!file) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  // Integer formats would otherwise wrap around on overs.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The peak chunk of float files carries a time stamp, and the same audio
  // should give the same bytes.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

  std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * 2);
  bool ok = true;
  for (std::size_t start = 0; ok && start < audio.frames();) {
    const std::size_t count = std::min(audio.frames() - start, static_cast<std::size_t>(kChunkFrames));
    for (std::size_t i = 0; i < count; ++i) {
      chunk[2 * i] = audio.left[start + i];
      chunk[2 * i + 1] = audio.right[start + i];
    }
    ok = sf_writef_float(file, chunk.data(), static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
    start += count;
  }
  std::string why = ok ? std::string() : sf_strerror(file);
  const int closed = sf_close(file);
  if (ok && closed != 0) {
    ok = false;
    why = sf_error_number(closed);
  }
  if (!ok) {
    error = "cannot write " + path + ": " + why;
    return false;
  }
  return temp.commit(error);
}

}  // namespace vsthost
