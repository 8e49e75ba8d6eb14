// SPDX-License-Identifier: MIT
#include <cstring>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;

TEST(Programs, AFreshEffectIsInit1) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->dispatch(vst2::effGetProgram), 0);
  EXPECT_EQ(plugin->programName(), "Init 1");
  bool ok = false;
  EXPECT_EQ(plugin->programNameIndexed(0, &ok), "Init");
  EXPECT_TRUE(ok);
  EXPECT_EQ(plugin->programNameIndexed(1, &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_FALSE(plugin->probeText(vst2::effGetProgramNameIndexed, -1, 24).touched);
  EXPECT_FALSE(plugin->probeText(vst2::effGetProgramNameIndexed, 1, 24).touched);
}

TEST(Programs, NamesReadBackAsSet) {
  struct Case {
    const char* set;
    const char* current;
    const char* indexed;
  };
  const Case cases[] = {
      {"Vocals", "Vocals", "Vocals"},
      {"Init", "Init 1", "Init"},
      {"init", "init", "init"},
      {"", "", ""},
      {"Twenty-three characters", "Twenty-three characters", "Twenty-three characters"},
      {"A name far longer than the record holds", "A name far longer than ", "A name far longer than "}};
  for (const Case& c : cases) {
    auto plugin = loadVeltris();
    ASSERT_TRUE(plugin);
    char name[128] = {};
    std::strncpy(name, c.set, sizeof name - 1);
    plugin->dispatch(vst2::effSetProgramName, 0, 0, name);
    EXPECT_EQ(plugin->programName(), c.current) << c.set;
    EXPECT_EQ(plugin->programNameIndexed(0), c.indexed) << c.set;
  }
}

TEST(Programs, SelectingTheProgramKeepsWhatTheRecordHolds) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  plugin->setParameter(0, 0.9f);
  plugin->setParameter(32, 0.7f);
  plugin->setParameter(30, 0.25f);
  plugin->setParameter(33, 0.3f);
  plugin->dispatch(vst2::effSetProgram, 0, 0);
  EXPECT_EQ(plugin->getParameter(0), 0.9f);
  EXPECT_EQ(plugin->getParameter(32), 0.7f);
  EXPECT_EQ(plugin->getParameter(30), 0.25f);
  EXPECT_EQ(plugin->getParameter(33), 0.3f);
}

TEST(Programs, ProgramNumbersOutsideTheBankChangeNothing) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  for (vst2::intptr program : {1, 2, -1, 1000}) {
    plugin->dispatch(vst2::effSetProgram, 0, program);
    EXPECT_EQ(plugin->dispatch(vst2::effGetProgram), 0) << program;
  }
  EXPECT_EQ(plugin->programName(), "Init 1");
}

}  // namespace
