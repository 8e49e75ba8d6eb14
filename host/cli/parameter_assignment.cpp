#include "host/cli/parameter_assignment.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace veltris_cli {
namespace {

bool equalNoCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return prefix.size() <= text.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), equalNoCase);
}

bool sameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && startsWithNoCase(a, b);
}

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isdigit(c) != 0;
  });
}

// Names that share the longest possible prefix with what was typed, so a
// typo late in the name still points at the right family of parameters.
std::string suggestions(const std::string& target, const std::vector<std::string>& names) {
  for (std::size_t length = target.size(); length > 0; --length) {
    const std::string prefix = target.substr(0, length);
    std::string list;
    for (const std::string& name : names) {
      if (!startsWithNoCase(name, prefix)) continue;
      list += (list.empty() ? "" : ", ") + name;
    }
    if (!list.empty()) return list;
  }
  return {};
}

}  // namespace

bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error) {
  const std::size_t equals = text.find_last_of('=');
  if (equals == std::string::npos || equals == 0) {
    error = "--set " + text + ": expected NAME=VALUE or INDEX=VALUE";
    return false;
  }
  const std::string number = text.substr(equals + 1);
  const std::string rangeHint = "--set " + text + ": the value must be a number from 0 to 1";
  if (number.empty() || std::isspace(static_cast<unsigned char>(number.front()))) {
    error = rangeHint;
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0.0 || value > 1.0) {
    error = rangeHint;
    return false;
  }
  assignment.target = text.substr(0, equals);
  assignment.value = static_cast<float>(value);
  return true;
}

bool resolveParameter(const std::string& target, const std::vector<std::string>& names,
                      int& index, std::string& error) {
  const auto named = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& name) { return sameNoCase(name, target); });
  if (named != names.end()) {
    index = static_cast<int>(named - names.begin());
    return true;
  }
  if (allDigits(target)) {
    errno = 0;
    const unsigned long number = std::strtoul(target.c_str(), nullptr, 10);
    if (errno == 0 && number < names.size()) {
      index = static_cast<int>(number);
      return true;
    }
    error = "parameter index " + target + " is out of range: the plug-in has " +
            (names.empty() ? std::string("no parameters")
                           : "indices 0.." + std::to_string(names.size() - 1));
    return false;
  }
  const std::string close = suggestions(target, names);
  error = "unknown parameter '" + target + "'; " +
          (close.empty() ? "'veltris inspect' lists the " + std::to_string(names.size()) +
                               " parameters"
                         : "did you mean one of: " + close);
  return false;
}

}  // namespace veltris_cli
