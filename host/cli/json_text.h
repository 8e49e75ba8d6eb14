// SPDX-License-Identifier: MIT
// Just enough JSON output for the tool's reports: objects, arrays, strings
// with proper escaping, and numbers that survive a round trip.
#pragma once

#include <string>
#include <vector>

namespace veltris_cli {

class JsonText {
 public:
  JsonText& beginObject();
  JsonText& endObject();
  JsonText& beginArray();
  JsonText& endArray();
  JsonText& key(const std::string& name);
  JsonText& string(const std::string& value);
  JsonText& number(long value);
  JsonText& number(int value) { return number(static_cast<long>(value)); }
  JsonText& number(float value);  // null when not finite
  JsonText& boolean(bool value);
  const std::string& text() const { return text_; }

 private:
  void separate();
  void quoted(const std::string& value);

  std::string text_;
  std::vector<bool> first_;  // per open container: nothing written into it yet
  bool afterKey_ = false;
};

}  // namespace veltris_cli
