// SPDX-License-Identifier: MIT
#include "host/cli/json_text.h"

#include <cmath>
#include <cstdio>

namespace veltris_cli {

void JsonText::separate() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
}

void JsonText::quoted(const std::string& value) {
  text_ += '"';
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text_ += '\\';
      text_ += c;
    } else if (byte < 0x20 || byte >= 0x80) {
      // Plug-ins write bytes in no stated encoding; read as Latin-1 they
      // are at least always valid JSON.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      text_ += escaped;
    } else {
      text_ += c;
    }
  }
  text_ += '"';
}

JsonText& JsonText::beginObject() {
  separate();
  text_ += '{';
  first_.push_back(true);
  return *this;
}

JsonText& JsonText::endObject() {
  text_ += '}';
  first_.pop_back();
  return *this;
}

JsonText& JsonText::beginArray() {
  separate();
  text_ += '[';
  first_.push_back(true);
  return *this;
}

JsonText& JsonText::endArray() {
  text_ += ']';
  first_.pop_back();
  return *this;
}

JsonText& JsonText::key(const std::string& name) {
  separate();
  quoted(name);
  text_ += ':';
  afterKey_ = true;
  return *this;
}

JsonText& JsonText::string(const std::string& value) {
  separate();
  quoted(value);
  return *this;
}

JsonText& JsonText::number(long value) {
  separate();
  text_ += std::to_string(value);
  return *this;
}

JsonText& JsonText::number(float value) {
  separate();
  if (!std::isfinite(value)) {
    text_ += "null";
    return *this;
  }
  char digits[32];
  // Nine significant digits give back the same single-precision value.
  std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(value));
  text_ += digits;
  return *this;
}

JsonText& JsonText::boolean(bool value) {
  separate();
  text_ += value ? "true" : "false";
  return *this;
}

}  // namespace veltris_cli
