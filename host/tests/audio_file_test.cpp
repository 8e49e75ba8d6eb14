// SPDX-License-Identifier: MIT
#include "host/lib/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "host/tests/test_support.h"

namespace {

using hosttest::TempDir;

vsthost::StereoAudio ramp(std::size_t frames, int rate = 44100) {
  vsthost::StereoAudio audio;
  audio.sampleRate = rate;
  for (std::size_t i = 0; i < frames; ++i) {
    audio.left.push_back(static_cast<float>(i) / static_cast<float>(frames) - 0.5f);
    audio.right.push_back(-audio.left.back() * 0.5f);
  }
  return audio;
}

TEST(ReadAudio, MonoFeedsBothChannelsAndKeepsRate) {
  TempDir dir;
  const std::vector<float> samples{0.5f, -0.25f, 0.125f};
  hosttest::writeSoundFile(dir.file("mono.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050, samples);
  vsthost::StereoAudio audio;
  std::string error;
  ASSERT_TRUE(vsthost::readAudio(dir.file("mono.wav"), audio, error)) << error;
  EXPECT_EQ(audio.sampleRate, 22050);
  EXPECT_EQ(audio.channels, 1);
  EXPECT_EQ(audio.left, samples);
  EXPECT_EQ(audio.right, samples);
}

TEST(ReadAudio, StereoChannelsStaySeparate) {
  TempDir dir;
  hosttest::writeSoundFile(dir.file("st.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, {0.1f, 0.2f, 0.3f, 0.4f});
  vsthost::StereoAudio audio;
  std::string error;
  ASSERT_TRUE(vsthost::readAudio(dir.file("st.wav"), audio, error)) << error;
  EXPECT_EQ(audio.left, (std::vector<float>{0.1f, 0.3f}));
  EXPECT_EQ(audio.right, (std::vector<float>{0.2f, 0.4f}));
}

TEST(ReadAudio, RefusesMoreThanTwoChannelsNamingTheCount) {
  TempDir dir;
  hosttest::writeSoundFile(dir.file("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 48000,
                           std::vector<float>(30, 0.f));
  vsthost::StereoAudio audio;
  std::string error;
  EXPECT_FALSE(vsthost::readAudio(dir.file("three.wav"), audio, error));
  EXPECT_NE(error.find("3 channels"), std::string::npos) << error;
}

TEST(ReadAudio, MissingOrGarbageFileIsAnError) {
  TempDir dir;
  hosttest::writeBytes(dir.file("junk.wav"), "not audio at all");
  for (const std::string& path : {dir.file("absent.wav"), dir.file("junk.wav")}) {
    vsthost::StereoAudio audio;
    std::string error;
    EXPECT_FALSE(vsthost::readAudio(path, audio, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST(OutputFormat, ExtensionPicksContainerAndIntegerSubtypesSurvive) {
  struct Case {
    const char* name;
    int source;
    int expected;
  };
  const Case cases[] = {
      {"a.wav", 0, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"a.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"a.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"a.flac", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"a.flac", SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
      {"a.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
      {"a.aif", 0, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"a.ogg", SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
      {"a.MP3", SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {"a.opus", 0, SF_FORMAT_OGG | SF_FORMAT_OPUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(vsthost::outputFormatFor(c.name, c.source, error), c.expected) << error;
  }
  for (const char* name : {"a.mp4", "noextension", "dir.wav/file"}) {
    std::string error;
    EXPECT_EQ(vsthost::outputFormatFor(name, 0, error), 0) << name;
    EXPECT_NE(error.find(".wav"), std::string::npos) << error;
  }
}

TEST(OutputFormat, OptionsChooseTheFormatAndDepthOrAreRefused) {
  using Bits = vsthost::OutputOptions::Bits;
  const struct {
    const char* name;
    int source;
    vsthost::OutputOptions options;
    int expected;      // 0: refused
    const char* says;  // part of the refusal
  } cases[] = {
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, {"", Bits::pcm16, -1, true}, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
      {"a.aiff", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"", Bits::float32, -1, true}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, ""},
      {"a.flac", 0, {"", Bits::pcm16, -1, true}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ""},
      {"a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {"", Bits::pcm24, -1, true}, SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
      {"take",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       {"FLAC", Bits::followSource, -1, true},
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       ""},
      {"a.aif", 0, {"aiff", Bits::followSource, -1, true}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, ""},
      {"a.mp3", 0, {"", Bits::followSource, 0.5, true}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, ""},
      {"a.bin", 0, {"opus", Bits::followSource, 0, true}, SF_FORMAT_OGG | SF_FORMAT_OPUS, ""},
      {"a.flac", 0, {"", Bits::float32, -1, true}, 0, "FLAC holds 16- or 24-bit"},
      {"a.ogg", 0, {"", Bits::pcm16, -1, true}, 0, "--bits is for WAV"},
      {"a.wav", 0, {"", Bits::followSource, 0.5, true}, 0, "--quality is for"},
      {"a.wav", 0, {"flac", Bits::followSource, -1, true}, 0, "a.wav is named as WAV"},
      {"a.ogg", 0, {"opus", Bits::followSource, -1, true}, 0, "named as Ogg Vorbis"},
      {"a.wav", 0, {"mp4", Bits::followSource, -1, true}, 0, "--format mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.options.format);
    std::string error;
    EXPECT_EQ(vsthost::outputFormatFor(c.name, c.source, c.options, error), c.expected) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(OutputFormat, Mp3AndOpusTakeOnlyTheirOwnRates) {
  const int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const int opus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
  const struct {
    int format;
    int channels;
    int rate;
    bool holds;
  } cases[] = {
      {mp3, 2, 44100, true},
      {mp3, 1, 22050, true},
      {mp3, 2, 96000, false},
      {opus, 2, 48000, true},
      {opus, 1, 8000, true},
      {opus, 2, 44100, false},
      {SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, true},
      {SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " at " + std::to_string(c.rate));
    std::string error;
    EXPECT_EQ(vsthost::canHold(c.format, c.channels, c.rate, error), c.holds) << error;
    if (!c.holds) {
      EXPECT_NE(error.find(std::to_string(c.rate)), std::string::npos) << error;
    }
  }
}

TEST(WriteAudio, MonoIsWrittenAsMono) {
  TempDir dir;
  auto audio = ramp(100);
  audio.channels = 1;
  std::string error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("mono.wav"), audio, error)) << error;
  vsthost::StereoAudio back;
  ASSERT_TRUE(vsthost::readAudio(dir.file("mono.wav"), back, error)) << error;
  EXPECT_EQ(back.channels, 1);
  EXPECT_EQ(back.left, audio.left);
  EXPECT_EQ(back.right, audio.left);
}

// A level of a quarter step: rounding alone turns it into silence, dither
// keeps it on average, as noise, and the same seed gives the same bytes.
TEST(WriteAudio, SixteenBitsGetSeededTpdfDitherThatKeepsLevelsBelowOneStep) {
  TempDir dir;
  vsthost::StereoAudio quiet;
  quiet.sampleRate = 48000;
  quiet.left.assign(48000, 0.25f / 32768);
  quiet.right.assign(48000, -0.25f / 32768);
  vsthost::OutputOptions sixteen;
  sixteen.bits = vsthost::OutputOptions::Bits::pcm16;
  vsthost::OutputOptions plain = sixteen;
  plain.dither = false;
  std::string error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("a.wav"), quiet, sixteen, error)) << error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("b.wav"), quiet, sixteen, error)) << error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("plain.wav"), quiet, plain, error)) << error;
  EXPECT_EQ(hosttest::readBytes(dir.file("a.wav")), hosttest::readBytes(dir.file("b.wav")));

  vsthost::StereoAudio dithered, rounded;
  ASSERT_TRUE(vsthost::readAudio(dir.file("a.wav"), dithered, error)) << error;
  ASSERT_TRUE(vsthost::readAudio(dir.file("plain.wav"), rounded, error)) << error;
  EXPECT_EQ(rounded.left, std::vector<float>(48000, 0.f));
  for (const auto& [channel, level] : {std::pair{&dithered.left, 0.25}, std::pair{&dithered.right, -0.25}}) {
    double sum = 0, power = 0;
    for (float sample : *channel) {
      const double steps = sample * 32768.0;
      EXPECT_LE(std::fabs(steps - level), 1.5);
      sum += steps;
      power += (steps - level) * (steps - level);
    }
    EXPECT_NEAR(sum / 48000, level, 0.02);
    // Rounding of triangular noise of ±1 step: a quarter of a step squared.
    EXPECT_NEAR(power / 48000, 0.25, 0.02);
  }
}

TEST(WriteAudio, IntegerOutputsRoundToTheNearestStepAndClip) {
  using Bits = vsthost::OutputOptions::Bits;
  const struct {
    Bits bits;
    double steps;  // the step size's reciprocal
  } cases[] = {{Bits::pcm16, 32768.0}, {Bits::pcm24, 8388608.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    TempDir dir;
    vsthost::StereoAudio audio;
    const std::vector<double> levels{840.62, 840.4, -840.62, -840.4, 0.7, -0.7, 1e9, -1e9};
    for (double level : levels) audio.left.push_back(static_cast<float>(level / c.steps));
    audio.right = audio.left;
    vsthost::OutputOptions options;
    options.bits = c.bits;
    options.dither = false;
    std::string error;
    ASSERT_TRUE(vsthost::writeAudio(dir.file("a.wav"), audio, options, error)) << error;
    vsthost::StereoAudio back;
    ASSERT_TRUE(vsthost::readAudio(dir.file("a.wav"), back, error)) << error;
    const std::vector<double> expected{841, 840, -841, -840, 1, -1, c.steps - 1, -c.steps};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(back.left[i] * c.steps, expected[i]) << levels[i];
  }
}

TEST(WriteAudio, SixteenBitAudioIsWrittenUnchangedDespiteDither) {
  TempDir dir;
  std::vector<float> steps;
  for (int k = -32768; k < 32768; k += 97) steps.push_back(static_cast<float>(k) / 32768);
  steps.push_back(32767.f / 32768);
  vsthost::StereoAudio audio;
  audio.left = steps;
  audio.right = std::vector<float>(steps.rbegin(), steps.rend());
  vsthost::OutputOptions sixteen;
  sixteen.bits = vsthost::OutputOptions::Bits::pcm16;
  std::string error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("a.wav"), audio, sixteen, error)) << error;
  vsthost::StereoAudio back;
  ASSERT_TRUE(vsthost::readAudio(dir.file("a.wav"), back, error)) << error;
  EXPECT_EQ(back.left, audio.left);
  EXPECT_EQ(back.right, audio.right);
}

TEST(WriteAudio, RoundTripKeepsSamplesAndSixteenBitSubtype) {
  TempDir dir;
  hosttest::writeSoundFile(dir.file("in16.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100,
                           {0.5f, -0.5f, 0.25f, -0.25f});
  vsthost::StereoAudio audio;
  std::string error;
  ASSERT_TRUE(vsthost::readAudio(dir.file("in16.wav"), audio, error)) << error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("out.wav"), audio, error)) << error;
  EXPECT_EQ(hosttest::soundFileFormat(dir.file("out.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  vsthost::StereoAudio back;
  ASSERT_TRUE(vsthost::readAudio(dir.file("out.wav"), back, error)) << error;
  EXPECT_EQ(back.left, audio.left);
  EXPECT_EQ(back.right, audio.right);
  EXPECT_EQ(back.sampleRate, 44100);
}

TEST(WriteAudio, FloatRoundTripIsExactAcrossChunks) {
  TempDir dir;
  const auto audio = ramp(10000);  // more than one write chunk
  std::string error;
  ASSERT_TRUE(vsthost::writeAudio(dir.file("f.wav"), audio, error)) << error;
  vsthost::StereoAudio back;
  ASSERT_TRUE(vsthost::readAudio(dir.file("f.wav"), back, error)) << error;
  EXPECT_EQ(back.left, audio.left);
  EXPECT_EQ(back.right, audio.right);
  EXPECT_EQ(hosttest::soundFileFormat(dir.file("f.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST(WriteAudio, FailedRenameLeavesNoTemporaryFile) {
  TempDir dir;
  // A non-empty directory in the way makes the final rename fail after the data is written.
  const std::string blocked = dir.file("blocked.wav");
  ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
  hosttest::writeBytes(blocked + "/keep", "x");
  std::string error;
  EXPECT_FALSE(vsthost::writeAudio(blocked, ramp(100), error));
  EXPECT_NE(error.find(blocked), std::string::npos) << error;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"blocked.wav"});
}

TEST(WriteAudio, FailureKeepsThePreviousFileIntact) {
  TempDir dir;
  const std::string out = dir.file("out.flac");
  hosttest::writeBytes(out, "previous contents");
  auto audio = ramp(100);
  audio.sampleRate = 1000000;  // beyond what FLAC can store
  std::string error;
  EXPECT_FALSE(vsthost::writeAudio(out, audio, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(hosttest::readBytes(out), "previous contents");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.flac"});
}

TEST(WriteAudio, MissingDirectoryOrUnequalChannelsCreateNothing) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(vsthost::writeAudio(dir.file("no/such/dir.wav"), ramp(10), error));
  EXPECT_NE(error.find("no/such/dir.wav"), std::string::npos) << error;
  auto uneven = ramp(10);
  uneven.right.pop_back();
  EXPECT_FALSE(vsthost::writeAudio(dir.file("uneven.wav"), uneven, error));
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
