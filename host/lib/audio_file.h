// Whole-file audio input and output for offline rendering: always two
// channels in memory, whatever the file holds.
#pragma once

#include <string>
#include <vector>

namespace vsthost {

struct StereoAudio {
  std::vector<float> left;
  std::vector<float> right;
  int sampleRate = 48000;
  // libsndfile format of the file this came from (0 when generated), so a
  // rewrite can keep its sample subtype.
  int sourceFormat = 0;

  std::size_t frames() const { return left.size(); }
};

// Mono files feed both channels; more than two channels is an error.
bool readAudio(const std::string& path, StereoAudio& audio, std::string& error);

// The container comes from the extension (.wav, .flac, .aiff/.aif, .ogg).
// Writes beside `path` first and renames at the end, so a failure never
// leaves a partial file or clobbers an existing one.
bool writeAudio(const std::string& path, const StereoAudio& audio, std::string& error);

// The libsndfile format writeAudio would use, or 0 with `error` set when the
// extension is not supported; lets callers refuse before doing any work.
int outputFormatFor(const std::string& path, int sourceFormat, std::string& error);

}  // namespace vsthost
