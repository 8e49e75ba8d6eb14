// SPDX-License-Identifier: MIT
// Call sequences that real hosts make, and what the plug-in must make of them.
#include <malloc.h>

#include <cmath>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;
using testing_support::noise;
using testing_support::render;
using testing_support::StereoBuffer;

TEST(HostSequences, AnUnusableHostGetsNoEffect) {
  vsthost::HostConfig config;
  config.versionAnswer = 0;
  std::string error;
  auto plugin = vsthost::Plugin::load(VELTRIS_PLUGIN_PATH, error, config);
  EXPECT_FALSE(plugin);
  EXPECT_FALSE(error.empty());
}

TEST(HostSequences, TheEntryAsksOnlyForTheVersion) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const auto calls = plugin->calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().opcode, vst2::audioMasterVersion);
  EXPECT_TRUE(calls.front().duringEntry);
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_FALSE(calls[i].duringEntry) << calls[i].opcode;
}

TEST(HostSequences, AScannerThatAnswersNothingAndOnlySuspends) {
  vsthost::HostConfig config;
  config.answerOnlyVersion = true;
  auto plugin = loadVeltris(config);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->dispatch(vst2::effGetVstVersion), 2300);
  EXPECT_EQ(plugin->effectName(), "Veltris");
  char text[] = "receiveVstMidiEvent";
  EXPECT_EQ(plugin->dispatch(vst2::effCanDo, 0, 0, text), 0);
  plugin->suspend();
  plugin->close();
}

// Found by the dispatcher fuzzer: the modifiers of a key event came in as a
// float that was converted to int whatever it held.
TEST(HostSequences, KeyEventsTakeAnyModifierValue) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  plugin->open();
  for (const float modifiers : {NAN, INFINITY, -INFINITY, 7.7e31f, -7.7e31f, 2147483648.f, 1.f}) {
    EXPECT_EQ(plugin->dispatch(vst2::effEditKeyDown, 'a', 0, nullptr, modifiers), 0) << modifiers;
    EXPECT_EQ(plugin->dispatch(vst2::effEditKeyUp, 'a', 0, nullptr, modifiers), 0) << modifiers;
  }
  plugin->close();
}

TEST(HostSequences, TheHostsFieldInTheDescriptorIsNeverWritten) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const vst2::intptr hostValue = plugin->effect()->resvd1;
  ASSERT_NE(hostValue, 0);
  plugin->setSampleRate(48000.0f);
  plugin->setBlockSize(256);
  plugin->resume();
  plugin->dispatch(vst2::effSetProgram, 0, 0);
  for (int i = 0; i < 45; ++i) plugin->setParameter(i, 0.8f);
  render(*plugin, noise(25000), 256);
  plugin->suspend();
  EXPECT_EQ(plugin->effect()->resvd1, hostValue);
  for (const auto& call : plugin->calls()) {
    if (!call.duringEntry) {
      EXPECT_NE(call.opcode, vst2::audioMasterVersion);
    }
  }
}

TEST(HostSequences, RepeatedResumesAndBlockSizeChangesAreHarmless) {
  auto a = loadVeltris();
  auto b = loadVeltris();
  ASSERT_TRUE(a && b);
  for (auto* p : {a.get(), b.get()}) {
    p->setSampleRate(48000.0f);
    p->setBlockSize(1024);
    p->setParameter(12, 0.9f);
  }
  a->resume();
  a->resume();
  a->suspend();
  a->setBlockSize(8192);
  a->resume();
  b->resume();
  const StereoBuffer outA = render(*a, noise(30000), 1024);
  const StereoBuffer outB = render(*b, noise(30000), 1024);
  EXPECT_EQ(outA.left, outB.left);
  EXPECT_EQ(outA.right, outB.right);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Hosts load and unload a plug-in many times in a session (scans, inserts,
// undo); each time must hand back what it took.
TEST(HostSequences, LoadingAndUnloadingLeavesTheHeapAsItWas) {
  auto cycle = [] {
    auto plugin = loadVeltris();
    ASSERT_TRUE(plugin);
    plugin->resume();
    render(*plugin, noise(2048), 512);
    plugin->suspend();
  };
  cycle();  // the first load brings the libraries it needs for good
  const std::size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 20; ++i) cycle();
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 16 * 1024) << "grew by " << (after - before) << " bytes over 20 loads";
}
#endif

// A host without chunks saves every getParameter and restores every index,
// read-only ones included; the restored instance must sound the same.
TEST(HostSequences, SavedParametersRestoreTheSameSound) {
  auto original = loadVeltris();
  ASSERT_TRUE(original);
  original->setSampleRate(44100.0f);
  original->resume();
  for (int i = 0; i < 33; ++i) original->setParameter(i, 0.05f + 0.9f * static_cast<float>((i * 7) % 11) / 10.0f);
  render(*original, noise(12000, 0.9f), 512);  // publishes a meter reading into 31
  std::vector<float> saved;
  for (int i = 0; i < 45; ++i) saved.push_back(original->getParameter(i));
  EXPECT_NE(saved[31], 0.0f);

  auto restored = loadVeltris();
  ASSERT_TRUE(restored);
  restored->setSampleRate(44100.0f);
  restored->resume();
  for (int i = 0; i < 45; ++i) restored->setParameter(i, saved[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 45; ++i) {
    EXPECT_EQ(restored->getParameter(i), original->getParameter(i)) << i;
  }
  restored->resume();
  original->suspend();
  original->resume();
  // The filters match from the resume on; the output gain glides to the same
  // target in both once the first refresh has taken it up.
  const StereoBuffer a = render(*original, noise(80000, 0.5f, 3), 512);
  const StereoBuffer b = render(*restored, noise(80000, 0.5f, 3), 512);
  for (std::size_t i = 60000; i < a.size(); ++i) {
    ASSERT_NEAR(a.left[i], b.left[i], 1e-5f * (1.0f + std::fabs(a.left[i]))) << i;
    ASSERT_NEAR(a.right[i], b.right[i], 1e-5f * (1.0f + std::fabs(a.right[i]))) << i;
  }
}

}  // namespace
