// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "vst2/float2string.h"

namespace {

std::string render(float value) {
  char text[64];
  std::memset(text, 'X', sizeof text);
  float2string(value, text);
  return text;
}

struct Case {
  float value;
  const char* text;
};

TEST(Float2String, TruncatesToEightCharacters) {
  const Case cases[] = {
      {0.5f, "0.500000"},         {0.7f, "0.699999"},         {1.0f, "1.000000"},       {0.0f, "0.000000"},
      {0.555555582f, "0.555555"}, {0.111111112f, "0.111111"}, {0.999999f, "0.999998"},  {-0.5f, "-0.50000"},
      {123.456f, "123.4560"},     {1234567.0f, "1234567."},   {9999999.0f, "9999999."}, {-999999.0f, "-999999."},
      {-0.0f, "0.000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.value), c.text) << "value " << c.value;
}

TEST(Float2String, MagnitudesWhoseDigitsDoNotFitReadAsHuge) {
  const float huge[] = {10000000.0f,
                        12345678.0f,
                        1e9f,
                        -1000000.0f,
                        -1234567.0f,
                        std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::max()};
  for (float v : huge) EXPECT_EQ(render(v), "Huge!") << "value " << v;
  EXPECT_EQ(render(std::nanf("")), "NaN");
}

TEST(Float2String, NeverWritesMoreThanEightCharactersAndTheZero) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> exponent(-12.0f, 12.0f);
  for (int i = 0; i < 20000; ++i) {
    const float magnitude = std::pow(10.0f, exponent(random));
    const float value = (i % 2 != 0) ? -magnitude : magnitude;
    char text[64];
    std::memset(text, 'X', sizeof text);
    float2string(value, text);
    const std::size_t length = std::strlen(text);
    ASSERT_LE(length, 8u) << value;
    ASSERT_EQ(text[9], 'X') << value;
  }
}

}  // namespace
