#include "host/lib/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(vsthost::outputFormatFor(c.name, c.source, error), c.expected) << error;
  }
  for (const char* name : {"a.mp3", "noextension", "dir.wav/file"}) {
    std::string error;
    EXPECT_EQ(vsthost::outputFormatFor(name, 0, error), 0) << name;
    EXPECT_NE(error.find(".wav"), std::string::npos) << error;
  }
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
