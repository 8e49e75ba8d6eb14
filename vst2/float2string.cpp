// SPDX-License-Identifier: MIT
#include "vst2/float2string.h"

#include <cmath>
#include <cstring>

namespace {
constexpr int kWidth = 8;

int digitOf(double v) { return static_cast<int>(std::fmod(v, 10.0)); }
}  // namespace

void float2string(float value, char* text) {
  double v = static_cast<double>(value);
  if (std::isnan(v)) {
    std::strcpy(text, "NaN");
    return;
  }
  const bool negative = v < 0.0;
  if (negative) v = -v;
  // Integer digits that would not fit beside the sign and the point are not
  // dropped from the front; such magnitudes read as too large instead.
  if (v >= (negative ? 1000000.0 : 10000000.0)) {
    std::strcpy(text, "Huge!");
    return;
  }

  char integerDigits[kWidth + 1];
  int count = 0;
  double integer = std::floor(v);
  do {
    integerDigits[count++] = static_cast<char>('0' + digitOf(integer));
    integer *= 0.1;
  } while (integer >= 1.0);

  char* out = text;
  if (negative) *out++ = '-';
  while (count > 0) *out++ = integerDigits[--count];
  *out++ = '.';

  const int fractionDigits = kWidth - static_cast<int>(out - text);
  if (fractionDigits > 0) {
    double mantissa = std::fmod(v, 1.0) * std::pow(10.0, fractionDigits);
    for (int i = fractionDigits - 1; i >= 0; --i) {
      out[i] = mantissa > 0.0 ? static_cast<char>('0' + digitOf(mantissa)) : '0';
      mantissa *= 0.1;
    }
    out += fractionDigits;
  }
  *out = '\0';
}
