// SPDX-License-Identifier: MIT
#include "host/lib/plugin.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "host/tests/fake_plugin_hooks.h"
#include "host/tests/test_support.h"

namespace {

std::unique_ptr<vsthost::Plugin> loadFake(vsthost::HostConfig config = {}) {
  std::string error;
  auto plugin = vsthost::Plugin::load(FAKE_PLUGIN, error, config);
  EXPECT_NE(plugin, nullptr) << error;
  return plugin;
}

struct LoadFailure {
  const char* what;
  std::string path;
  vst2::intptr versionAnswer;
  const char* expected;  // part of the error text
};

TEST(PluginLoad, FailuresReturnNullWithOneLine) {
  hosttest::TempDir dir;
  hosttest::writeBytes(dir.file("text.so"), "this is not an ELF file\n");
  const LoadFailure cases[] = {
      {"missing file", dir.file("absent.so"), 2400, "No such file"},
      {"directory", dir.path(), 2400, "not a regular file"},
      {"not a library", dir.file("text.so"), 2400, "cannot load"},
      {"no entry symbol", FAKE_NO_ENTRY_PLUGIN, 2400, "neither VSTPluginMain nor main"},
      {"entry refuses a version 0 host", FAKE_PLUGIN, 0, "returned no effect"},
      {"bad magic", FAKE_BAD_MAGIC_PLUGIN, 2400, "bad magic 0x4e6f7065"},
  };
  for (const LoadFailure& c : cases) {
    SCOPED_TRACE(c.what);
    vsthost::HostConfig config;
    config.versionAnswer = c.versionAnswer;
    std::string error;
    EXPECT_EQ(vsthost::Plugin::load(c.path, error, config), nullptr);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(PluginLoad, FallsBackToMainEntry) {
  std::string error;
  auto plugin = vsthost::Plugin::load(FAKE_MAIN_ONLY_PLUGIN, error);
  ASSERT_NE(plugin, nullptr) << error;
  EXPECT_EQ(plugin->effect()->uniqueID, fakehooks::kUniqueId);
}

TEST(PluginLoad, EntryCallsAreAttributedThroughTheLoadingThread) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->effect()->resvd1, reinterpret_cast<vst2::intptr>(plugin.get()));
  plugin->open();
  const auto calls = plugin->calls();
  // Version with a null effect, CurrentId with the unclaimed descriptor, then Idle from effOpen.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].opcode, vst2::audioMasterVersion);
  EXPECT_TRUE(calls[0].duringEntry);
  EXPECT_EQ(calls[1].opcode, vst2::audioMasterCurrentId);
  EXPECT_TRUE(calls[1].duringEntry);
  EXPECT_EQ(calls[2].opcode, vst2::audioMasterIdle);
  EXPECT_FALSE(calls[2].duringEntry);
  for (const auto& call : calls) EXPECT_EQ(call.thread, std::this_thread::get_id());
  plugin->clearCalls();
  EXPECT_TRUE(plugin->calls().empty());
}

TEST(PluginLoad, TwoPluginsKeepTheirOwnCalls) {
  auto first = loadFake();
  auto second = loadFake();
  ASSERT_TRUE(first && second);
  first->open();
  EXPECT_EQ(first->calls().size(), 3u);
  EXPECT_EQ(second->calls().size(), 2u);
}

TEST(HostAnswers, FollowConfigAndCurrentSettings) {
  struct Case {
    vst2::int32 opcode;
    vst2::intptr normal;
    vst2::intptr onlyVersion;
  };
  const Case cases[] = {
      {vst2::audioMasterVersion, 2300, 2300},
      {vst2::audioMasterGetSampleRate, 44100, 0},
      {vst2::audioMasterGetBlockSize, 256, 0},
      {vst2::audioMasterCurrentId, 0, 0},
      {vst2::audioMasterAutomate, 1, 0},
      {vst2::audioMasterBeginEdit, 1, 0},
      {vst2::audioMasterEndEdit, 1, 0},
      {vst2::audioMasterIdle, 1, 0},
      {vst2::audioMasterGetTime, 0, 0},
      {vst2::audioMasterCanDo, 0, 0},
      {vst2::audioMasterGetCurrentProcessLevel, 0, 0},
  };
  for (bool onlyVersion : {false, true}) {
    vsthost::HostConfig config;
    config.versionAnswer = 2300;
    config.answerOnlyVersion = onlyVersion;
    config.sampleRateAnswer = 96000;
    auto plugin = loadFake(config);
    ASSERT_NE(plugin, nullptr);
    plugin->setSampleRate(44100);
    plugin->setBlockSize(256);
    for (const Case& c : cases) {
      SCOPED_TRACE("opcode " + std::to_string(c.opcode) + (onlyVersion ? " version only" : ""));
      EXPECT_EQ(plugin->dispatch(vst2::effVendorSpecific, fakehooks::kAskHost, c.opcode),
                onlyVersion ? c.onlyVersion : c.normal);
    }
  }
}

TEST(HostAnswers, ConfiguredRateUntilTheHostChangesIt) {
  vsthost::HostConfig config;
  config.sampleRateAnswer = 96000;
  config.blockSizeAnswer = 64;
  auto plugin = loadFake(config);
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->dispatch(vst2::effVendorSpecific, fakehooks::kAskHost, vst2::audioMasterGetSampleRate), 96000);
  EXPECT_EQ(plugin->dispatch(vst2::effVendorSpecific, fakehooks::kAskHost, vst2::audioMasterGetBlockSize), 64);
}

TEST(HostCalls, RecordedFromManyThreads) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  plugin->clearCalls();
  EXPECT_EQ(plugin->dispatch(vst2::effVendorSpecific, fakehooks::kCallFromThreads), 1);
  const auto calls = plugin->calls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(fakehooks::kThreads * fakehooks::kCallsPerThread));
  std::set<std::thread::id> threads;
  for (const auto& call : calls) {
    threads.insert(call.thread);
    EXPECT_FALSE(call.duringEntry);
    EXPECT_EQ(call.opcode, vst2::audioMasterUpdateDisplay);
  }
  EXPECT_EQ(threads.size(), static_cast<std::size_t>(fakehooks::kThreads));
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

TEST(PluginClose, SendsEffCloseOnceThenGoesQuiet) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  plugin->close();
  EXPECT_EQ(plugin->effect(), nullptr);
  auto calls = plugin->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().opcode, fakehooks::kClosingCall);
  plugin->close();
  EXPECT_EQ(plugin->dispatch(vst2::effGetVstVersion), 0);
  EXPECT_EQ(plugin->paramName(0), "");
  EXPECT_EQ(plugin->getParameter(0), 0.f);
  plugin->setParameter(0, 0.5f);
  float left = 1.f, right = 1.f;
  float* channels[] = {&left, &right};
  plugin->processReplacing(channels, channels, 1);
  EXPECT_EQ(plugin->calls().size(), calls.size());
}

TEST(PluginText, GettersReturnWhatThePluginWrote) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  plugin->setParameter(0, 0.25f);
  EXPECT_EQ(plugin->paramName(0), "Gain");
  EXPECT_EQ(plugin->paramName(1), "Mix");
  EXPECT_EQ(plugin->paramLabel(1), "%");
  EXPECT_EQ(plugin->paramDisplay(0), "0.25");
  EXPECT_EQ(plugin->effectName(), "Fake Gain");
  EXPECT_EQ(plugin->vendorString(), "Host Tests");
  EXPECT_EQ(plugin->productString(), "Fake");
  EXPECT_EQ(plugin->programName(), "Default");
  bool ok = false;
  EXPECT_EQ(plugin->programNameIndexed(0, &ok), "Default");
  EXPECT_TRUE(ok);
  EXPECT_EQ(plugin->programNameIndexed(3, &ok), "");
  EXPECT_FALSE(ok);
}

TEST(PluginText, ProbeMeasuresHowFarThePluginWrote) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  const auto name = plugin->probeText(vst2::effGetParamName, 0, vst2::limits::kParamText);
  EXPECT_EQ(name.text, "Gain");
  EXPECT_TRUE(name.touched);
  EXPECT_EQ(name.bytesWritten, 5u);  // four letters and the terminator
  const auto silent = plugin->probeText(vst2::effGetParamName, 7, vst2::limits::kParamText);
  EXPECT_FALSE(silent.touched);
  EXPECT_EQ(silent.bytesWritten, 0u);
  EXPECT_EQ(silent.text, "");
}

TEST(PluginProcess, ReplacingScalesAndAccumulatingAdds) {
  auto plugin = loadFake();
  ASSERT_NE(plugin, nullptr);
  plugin->open();
  plugin->setParameter(0, 0.5f);
  EXPECT_FLOAT_EQ(plugin->getParameter(0), 0.5f);
  float inL[] = {1.f, -0.5f}, inR[] = {0.25f, 2.f};
  float outL[] = {9.f, 9.f}, outR[] = {9.f, 9.f};
  float* in[] = {inL, inR};
  float* out[] = {outL, outR};
  plugin->processReplacing(in, out, 2);
  EXPECT_FLOAT_EQ(outL[0], 0.5f);
  EXPECT_FLOAT_EQ(outL[1], -0.25f);
  EXPECT_FLOAT_EQ(outR[0], 0.125f);
  EXPECT_FLOAT_EQ(outR[1], 1.f);
  plugin->process(in, out, 2);
  EXPECT_FLOAT_EQ(outL[0], 1.f);
  EXPECT_FLOAT_EQ(outR[1], 2.f);
}

}  // namespace
