// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "editor/value_texts.h"

namespace {

std::string text(void (*convert)(float, char*), float value) {
  char buffer[256];
  convert(value, buffer);
  return buffer;
}

TEST(ValueTexts, ReadInDecibelsHertzAndQ) {
  struct Case {
    float value;
    const char* gain;
    const char* freq;
    const char* width;
    const char* outGain;
  };
  const Case cases[] = {
      {0.0f, "-20.0 dB", "32 Hz", "0.10", "-80.0 dB"},  {0.25f, "-10.0 dB", "161 Hz", "0.30", "-20.0 dB"},
      {0.5f, "0.0 dB", "819 Hz", "0.50", "0.0 dB"},     {0.75f, "10.0 dB", "4149 Hz", "2.13", "12.0 dB"},
      {1.0f, "20.0 dB", "21000 Hz", "6.50", "24.0 dB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(gainToText, c.value), c.gain) << c.value;
    EXPECT_EQ(text(freqToText, c.value), c.freq) << c.value;
    EXPECT_EQ(text(widthToText, c.value), c.width) << c.value;
    EXPECT_EQ(text(outGainToText, c.value), c.outGain) << c.value;
  }
}

TEST(ValueTexts, SmallNegativeValuesKeepTheirSign) {
  EXPECT_EQ(text(gainToText, 0.499f), "-0.0 dB");
  EXPECT_EQ(text(outGainToText, 0.49f), "-0.0 dB");
}

TEST(ValueTexts, ValuesFarOutsideTheRangeStillPrint) {
  EXPECT_EQ(text(freqToText, 1000.0f), "inf Hz");
  EXPECT_EQ(text(gainToText, 2.0f), "60.0 dB");
}

}  // namespace
