// SPDX-License-Identifier: MIT
#include <cmath>

#include "tests/loaded_plugin.h"

namespace {
using testing_support::loadVeltris;

std::string expectedName(int index) {
  if (index < 0) return "";
  if (index < 30) {
    static const char* roles[] = {"Gain", "Width", "Freq"};
    return roles[index % 3] + std::to_string(index / 3 + 1);
  }
  if (index == 30) return "Serial";
  if (index == 32) return "Loudness";
  return "";
}

TEST(Parameters, NamesLabelsAndUntouchedBuffers) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  for (int i = -1; i <= 46; ++i) {
    const vsthost::TextProbe name = plugin->probeText(vst2::effGetParamName, i, 9);
    const std::string expected = expectedName(i);
    if (expected.empty()) {
      EXPECT_FALSE(name.touched) << "index " << i;
    } else {
      EXPECT_EQ(name.text, expected) << "index " << i;
    }
    EXPECT_EQ(plugin->paramLabel(i), "dB") << "index " << i;
  }
}

TEST(Parameters, DisplayTextsOfAFreshEffect) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  const char* frequencies[] = {"0.000000", "0.111111", "0.222222", "0.333333", "0.444444",
                               "0.555555", "0.666666", "0.777777", "0.888888", "1.000000"};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(plugin->paramDisplay(3 * k), "0.500000") << k;
    EXPECT_EQ(plugin->paramDisplay(3 * k + 1), "0.500000") << k;
    EXPECT_EQ(plugin->paramDisplay(3 * k + 2), frequencies[k]) << k;
  }
  EXPECT_EQ(plugin->paramDisplay(32), "0.500000");
  for (int untouched : {30, 31, 33, 42, 43, 44, 45, -1}) {
    EXPECT_FALSE(plugin->probeText(vst2::effGetParamDisplay, untouched, 9).touched) << untouched;
  }
}

TEST(Parameters, DefaultsAndStorage) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(plugin->getParameter(3 * k), 0.5f);
    EXPECT_EQ(plugin->getParameter(3 * k + 1), 0.5f);
    EXPECT_EQ(plugin->getParameter(3 * k + 2), static_cast<float>(k) * 0.11111111f);
    EXPECT_EQ(plugin->getParameter(33 + k), 1.0f);
  }
  EXPECT_EQ(plugin->getParameter(29), 1.0f);
  EXPECT_EQ(plugin->getParameter(30), 0.0f);
  EXPECT_EQ(plugin->getParameter(31), 0.0f);
  EXPECT_EQ(plugin->getParameter(32), 0.5f);
  for (int none : {43, 44, 45, -1, 1000}) EXPECT_EQ(plugin->getParameter(none), 0.0f) << none;
}

TEST(Parameters, EachIndexStoresOnlyItsOwnValue) {
  struct Case {
    int index;
    float value;
    bool stored;
  };
  const Case cases[] = {{0, 0.9f, true},   {4, 0.8f, true},   {29, 0.1f, true}, {30, 0.25f, true}, {31, 0.6f, true},
                        {32, 0.7f, true},  {35, 0.2f, true},  {42, 0.3f, true}, {43, 0.9f, false}, {44, 0.9f, false},
                        {45, 0.9f, false}, {-7, 0.9f, false}, {2, 3.5f, true},  {5, -2.0f, true}};
  for (const Case& c : cases) {
    auto plugin = loadVeltris();
    ASSERT_TRUE(plugin);
    std::vector<float> before;
    for (int i = 0; i < 45; ++i) before.push_back(plugin->getParameter(i));
    plugin->setParameter(c.index, c.value);
    for (int i = 0; i < 45; ++i) {
      const float expected = (c.stored && i == c.index) ? c.value : before[static_cast<std::size_t>(i)];
      EXPECT_EQ(plugin->getParameter(i), expected) << "set " << c.index << ", read " << i;
    }
  }
}

TEST(Parameters, SuspendPublishesAZeroReading) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  plugin->setParameter(31, 0.9f);
  plugin->suspend();
  EXPECT_EQ(plugin->getParameter(31), 0.0f);
}

TEST(Parameters, NonFiniteValuesAreKeptAndShownSafely) {
  auto plugin = loadVeltris();
  ASSERT_TRUE(plugin);
  plugin->setParameter(0, std::nanf(""));
  EXPECT_TRUE(std::isnan(plugin->getParameter(0)));
  EXPECT_EQ(plugin->paramDisplay(0), "NaN");
  plugin->setParameter(1, 1e30f);
  EXPECT_EQ(plugin->paramDisplay(1), "Huge!");
}

}  // namespace
