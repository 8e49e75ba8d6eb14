// SPDX-License-Identifier: MIT
#include <cstring>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;

TEST(Descriptor, ReportsTheEqualisersShape) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const vst2::AEffect* e = plugin->effect();
  EXPECT_EQ(e->magic, vst2::kEffectMagic);
  EXPECT_EQ(e->numInputs, 2);
  EXPECT_EQ(e->numOutputs, 2);
  EXPECT_EQ(e->numPrograms, 1);
  EXPECT_EQ(e->numParams, 45);
  EXPECT_EQ(e->uniqueID, 0x6B375277);
  EXPECT_TRUE(e->flags & vst2::flags::kHasEditor);
  EXPECT_TRUE(e->flags & vst2::flags::kCanMono);
  EXPECT_TRUE(e->flags & vst2::flags::kCanReplacing);
  EXPECT_FALSE(e->flags & vst2::flags::kProgramChunks);
  EXPECT_FALSE(e->flags & vst2::flags::kIsSynth);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->process, nullptr);
  EXPECT_EQ(e->processDoubleReplacing, nullptr);
  EXPECT_EQ(e->initialDelay, 0);
}

TEST(Descriptor, IdentityAndDefaults) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->effectName(), "Veltris");
  EXPECT_EQ(plugin->productString(), "Veltris");
  EXPECT_EQ(plugin->vendorString(), "Qorn");
  EXPECT_EQ(plugin->dispatch(vst2::effGetVendorVersion), 1000);
  EXPECT_EQ(plugin->dispatch(vst2::effGetPlugCategory), vst2::kCategoryEffect);
  EXPECT_EQ(plugin->dispatch(vst2::effGetVstVersion), 2300);
  char canDo[] = "receiveVstEvents";
  EXPECT_EQ(plugin->dispatch(vst2::effCanDo, 0, 0, canDo), 0);
  void* chunk = nullptr;
  EXPECT_EQ(plugin->dispatch(vst2::effGetChunk, 0, 0, &chunk), 0);
  EXPECT_EQ(plugin->dispatch(vst2::effGetVu), 0);
  EXPECT_EQ(plugin->dispatch(vst2::effCanBeAutomated, 12), 1);
}

TEST(Descriptor, EditorRectangleBeforeAnyOpen) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  vst2::ERect* rect = nullptr;
  EXPECT_EQ(plugin->dispatch(vst2::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 30);
  EXPECT_EQ(rect->right, 255);
  EXPECT_EQ(plugin->dispatch(vst2::effEditIdle), 0);
  plugin->dispatch(vst2::effEditClose);
}

TEST(Descriptor, EveryTextStaysWithinTheInterfaceLimits) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  struct Case {
    vst2::int32 opcode;
    std::size_t limit;
  };
  // Parameter texts may use eight characters and the terminating zero.
  const Case cases[] = {{vst2::effGetParamName, 9},           {vst2::effGetParamLabel, 9},
                        {vst2::effGetParamDisplay, 9},        {vst2::effGetProgramName, 24},
                        {vst2::effGetProgramNameIndexed, 24}, {vst2::effGetEffectName, 32},
                        {vst2::effGetVendorString, 64},       {vst2::effGetProductString, 64}};
  char longName[100];
  std::memset(longName, 'n', sizeof longName - 1);
  longName[sizeof longName - 1] = '\0';
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      plugin->dispatch(vst2::effSetProgramName, 0, 0, longName);
      for (int i = 0; i < 45; ++i) plugin->setParameter(i, (i % 3 == 0) ? -1234567.0f : 9999999.0f);
    }
    for (const Case& c : cases) {
      for (int index = -2; index < 50; ++index) {
        const vsthost::TextProbe probe = plugin->probeText(c.opcode, index, c.limit);
        EXPECT_LE(probe.bytesWritten, c.limit) << "opcode " << c.opcode << " index " << index;
      }
    }
  }
  EXPECT_EQ(plugin->programName(), std::string(23, 'n'));
}

}  // namespace
