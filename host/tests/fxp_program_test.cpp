// SPDX-License-Identifier: MIT
// The .fxp program format: the bytes other hosts write, and every way a file
// can lie about its own size or contents.
#include "host/lib/fxp_program.h"

#include <cstring>

#include <gtest/gtest.h>

#include "host/lib/plugin.h"
#include "host/tests/fake_plugin_hooks.h"
#include "host/tests/test_support.h"

namespace {

void put(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A program laid out by hand, field by field, as another host writes it.
std::string handMadeProgram(const std::vector<float>& values, std::uint32_t id = 0x6B375277u) {
  std::string body;
  body += "FxCk";
  put(body, 1);
  put(body, id);
  put(body, 1000);
  put(body, static_cast<std::uint32_t>(values.size()));
  std::string name = "Bright vocal";
  name.resize(28, '\0');
  body += name;
  for (float value : values) put(body, bitsOf(value));
  std::string file = "CcnK";
  put(file, static_cast<std::uint32_t>(body.size()));
  return file + body;
}

TEST(FxpFormat, ReadsWhatAnotherHostWroteAndWritesTheSameBytes) {
  const std::vector<float> values{0.f, 0.25f, 1.f, 0.65f};
  const std::string bytes = handMadeProgram(values);
  ASSERT_EQ(bytes.size(), 56u + 4 * values.size());
  vsthost::FxpProgram program;
  std::string error;
  ASSERT_TRUE(vsthost::decodeFxp(bytes, program, error)) << error;
  EXPECT_EQ(program.uniqueId, 0x6B375277);
  EXPECT_EQ(program.pluginVersion, 1000);
  EXPECT_EQ(program.name, "Bright vocal");
  EXPECT_FALSE(program.isChunk);
  EXPECT_EQ(program.parameters, values);
  EXPECT_EQ(vsthost::encodeFxp(program), bytes);
}

TEST(FxpFormat, ChunkProgramsRoundTrip) {
  vsthost::FxpProgram program;
  program.uniqueId = 42;
  program.isChunk = true;
  program.chunk = std::string("\0\1opaque\xff", 9);
  program.name = "a name far longer than twenty-eight bytes";
  vsthost::FxpProgram back;
  std::string error;
  ASSERT_TRUE(vsthost::decodeFxp(vsthost::encodeFxp(program), back, error)) << error;
  EXPECT_TRUE(back.isChunk);
  EXPECT_EQ(back.chunk, program.chunk);
  EXPECT_EQ(back.name, program.name.substr(0, 27));
}

TEST(FxpFormat, EverySizeAndValueIsCheckedAgainstTheFile) {
  const std::string good = handMadeProgram({0.5f, 0.5f});
  auto patched = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    std::string field;
    put(field, value);
    bytes.replace(at, 4, field);
    return bytes;
  };
  vsthost::FxpProgram chunk;
  chunk.isChunk = true;
  chunk.chunk = "abcdef";
  std::string chunkBytes = vsthost::encodeFxp(chunk);
  std::string chunkField;
  put(chunkField, 600);
  const struct {
    const char* what;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "does not begin with 'CcnK'"},
      {"other file", "RIFF....WAVEfmt ", "does not begin with 'CcnK'"},
      {"size field too big", patched(4, 1000), "size field says 1008 bytes but the file holds 64"},
      {"size field too small", patched(4, 8), "size field"},
      {"cut short", good.substr(0, 60), "size field"},
      {"header only partly there",
       std::string("CcnK\0\0\0\x08"
                   "FxCk\0\0\0\1",
                   16),
       "truncated"},
      {"more parameters declared", patched(24, 3), "declares 3 parameters"},
      {"parameter count overflow", patched(24, 0xffffffffu), "declares 4294967295 parameters"},
      {"a bank", patched(8, 0x4678426bu), "bank"},
      {"unknown kind", patched(8, 0x41424344u), "'ABCD'"},
      {"NaN value", patched(56, 0x7fc00000u), "parameter 0"},
      {"value above 1", patched(60, bitsOf(1.5f)), "parameter 1"},
      {"negative value", patched(56, bitsOf(-0.25f)), "outside the normalised range"},
      {"chunk size lies", chunkBytes.replace(56, 4, chunkField), "chunk size field says 600 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vsthost::FxpProgram program;
    program.name = "untouched";
    std::string error;
    EXPECT_FALSE(vsthost::decodeFxp(c.bytes, program, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(program.name, "untouched");
  }
}

TEST(FxpPlugin, CaptureThenApplyRestoresEveryParameterAndTheName) {
  std::string error;
  auto source = vsthost::Plugin::load(FAKE_PLUGIN, error);
  ASSERT_TRUE(source) << error;
  source->setParameter(0, 0.125f);
  source->setParameter(1, 0.75f);
  const vsthost::FxpProgram program = vsthost::captureProgram(*source);
  EXPECT_EQ(program.uniqueId, fakehooks::kUniqueId);
  EXPECT_EQ(program.parameters, (std::vector<float>{0.125f, 0.75f}));
  EXPECT_EQ(program.name, "Default");

  auto target = vsthost::Plugin::load(FAKE_PLUGIN, error);
  ASSERT_TRUE(target) << error;
  ASSERT_TRUE(vsthost::applyProgram(*target, program, error)) << error;
  EXPECT_EQ(target->getParameter(0), 0.125f);
  EXPECT_EQ(target->getParameter(1), 0.75f);
}

TEST(FxpPlugin, ForeignOrMisshapenProgramsChangeNothing) {
  std::string error;
  auto plugin = vsthost::Plugin::load(FAKE_PLUGIN, error);
  ASSERT_TRUE(plugin) << error;
  vsthost::FxpProgram wrongId;
  wrongId.uniqueId = 0x6B375277;
  wrongId.parameters = {0.f, 0.f};
  vsthost::FxpProgram wrongCount;
  wrongCount.uniqueId = fakehooks::kUniqueId;
  wrongCount.parameters = {0.f, 0.f, 0.f};
  vsthost::FxpProgram chunk;
  chunk.uniqueId = fakehooks::kUniqueId;
  chunk.isChunk = true;
  chunk.chunk = "x";
  const struct {
    const vsthost::FxpProgram& program;
    const char* says;
  } cases[] = {
      {wrongId, "'k7Rw' (0x6B375277), not to 'FkGn' (0x466B476E)"},
      {wrongCount, "holds 3 parameters, the plug-in has 2"},
      {chunk, "does not take chunks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_FALSE(vsthost::applyProgram(*plugin, c.program, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(plugin->getParameter(0), 1.f);
    EXPECT_EQ(plugin->getParameter(1), 1.f);
  }
}

TEST(FxpFile, WriteReplacesWholeAndMissingFilesSayWhy) {
  hosttest::TempDir dir;
  vsthost::FxpProgram program;
  program.parameters = {0.5f};
  std::string error;
  ASSERT_TRUE(vsthost::writeFxpFile(dir.file("a.fxp"), program, error)) << error;
  EXPECT_EQ(hosttest::readBytes(dir.file("a.fxp")), vsthost::encodeFxp(program));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.fxp"});
  vsthost::FxpProgram back;
  EXPECT_FALSE(vsthost::readFxpFile(dir.file("absent.fxp"), back, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  hosttest::writeBytes(dir.file("bad.fxp"), "CcnK");
  EXPECT_FALSE(vsthost::readFxpFile(dir.file("bad.fxp"), back, error));
  EXPECT_NE(error.find(dir.file("bad.fxp")), std::string::npos) << error;
}

}  // namespace
