// SPDX-License-Identifier: MIT
// The parameter table against what VST 2 hosts and the editor show, so that a
// row changed in the table changes them too, or fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/eq_effect_with_editor.h"
#include "dsp/parameter_table.h"
#include "editor/value_texts.h"

namespace {

bool isSetting(const eq::ParameterInfo& info) { return (info.flags & eq::kReadOnly) == 0; }

TEST(TableConsumers, Vst2NamesAndDefaultsAreTheRows) {
  EqEffectWithEditor effect(nullptr);
  for (int r = 0; r < eq::kParameterRowCount; ++r) {
    const eq::ParameterInfo& info = eq::parameterRow(r);
    SCOPED_TRACE(info.symbol);
    if ((info.flags & eq::kInVst2) == 0) {
      // Past what VST 2 hosts see: their 45 parameters stay as they are.
      EXPECT_GE(info.index, eq::kNumParams);
      continue;
    }
    ASSERT_LT(info.index, eq::kNumParams);
    char name[vst2::limits::kParamText + 1] = "";
    effect.getParameterName(info.index, name);
    EXPECT_STREQ(name, info.vst2Name);
    if (isSetting(info)) {
      EXPECT_EQ(effect.getParameter(info.index), info.defaultNormalised);
    }
  }
}

// The editor's boxes read the table's ranges at both ends and its defaults.
TEST(TableConsumers, EditorTextsShowTheRowsRangesAndDefaults) {
  void (*const boxes[])(float, char*) = {gainToText, widthToText, freqToText};
  for (int r = 0; r < eq::kParameterRowCount; ++r) {
    const eq::ParameterInfo& info = eq::parameterRow(r);
    if ((info.flags & eq::kInVst2) == 0 || !isSetting(info)) continue;
    SCOPED_TRACE(info.symbol);
    auto box = info.index == eq::kOutGainIndex ? outGainToText : boxes[info.index % eq::kRolesPerBand];
    const struct {
      float normalised;
      double physical;
    } points[] = {{0.0f, info.minimum}, {1.0f, info.maximum}, {info.defaultNormalised, info.defaultPhysical}};
    for (const auto& point : points) {
      char shown[kValueTextSize];
      char expected[kValueTextSize];
      box(point.normalised, shown);
      editorText(info.quantity, point.physical, expected);
      EXPECT_STREQ(shown, expected) << "at " << point.normalised;
      // And what the editor shows is a text the table reads.
      double parsed = 0.0;
      EXPECT_TRUE(eq::parseText(info.quantity, shown, parsed)) << shown;
    }
  }
}

}  // namespace
