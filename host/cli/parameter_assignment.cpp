#include "host/cli/parameter_assignment.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "host/cli/veltris_parameters.h"

namespace veltris_cli {
namespace {

bool equalNoCase(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), equalNoCase);
}

bool sameNoCase(const std::string& a, const std::string& b) { return a.size() == b.size() && startsWithNoCase(a, b); }

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Edits between two names, a swap of neighbours counting as one, since that
// is the commonest slip ("Gian4").
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = equalNoCase(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && equalNoCase(a[i - 1], b[j - 2]) && equalNoCase(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// Names within a typo or two of what was typed; failing that, the names that
// share the longest prefix with it, so a slip late in a name still points at
// the right family of parameters.
std::string suggestions(const std::string& target, const std::vector<std::string>& names) {
  std::vector<std::string> close;
  const std::size_t allowed = std::max<std::size_t>(1, target.size() / 4);
  for (const std::string& name : names)
    if (!name.empty() && editDistance(target, name) <= allowed) close.push_back(name);
  if (!close.empty()) return joined(close);
  for (std::size_t length = target.size(); length > 0; --length) {
    const std::string prefix = target.substr(0, length);
    for (const std::string& name : names)
      if (startsWithNoCase(name, prefix)) close.push_back(name);
    if (!close.empty()) return joined(close);
  }
  return {};
}

enum class Unit { none, decibel, hertz, q };

struct TypedValue {
  double number = 0;
  Unit unit = Unit::none;
};

bool parseTypedValue(const std::string& text, TypedValue& value) {
  // A plain decimal number, so "inf", "nan" and hexadecimal are not numbers here.
  static const std::regex pattern(R"(\s*(q\s*)?([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(db|hz|khz|k|q)?\s*)",
                                  std::regex::icase | std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return false;
  const bool qBefore = match[1].matched;
  std::string unit = match[3].str();
  std::transform(unit.begin(), unit.end(), unit.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (qBefore && !unit.empty()) return false;
  errno = 0;
  value.number = std::strtod(match[2].str().c_str(), nullptr);
  if (errno != 0 || !std::isfinite(value.number)) return false;
  if (qBefore || unit == "q") {
    value.unit = Unit::q;
  } else if (unit == "db") {
    value.unit = Unit::decibel;
  } else if (unit == "hz") {
    value.unit = Unit::hertz;
  } else if (unit == "khz" || unit == "k") {
    value.unit = Unit::hertz;
    value.number *= 1000.0;
  }
  return true;
}

bool unitFits(Unit unit, Quantity quantity) {
  switch (quantity) {
    case Quantity::bandGain:
    case Quantity::outputGain:
      return unit == Unit::decibel;
    case Quantity::bandQ:
      return unit == Unit::q;
    case Quantity::bandFrequency:
      return unit == Unit::hertz;
    case Quantity::level:
    case Quantity::bypass:
      break;
  }
  return false;
}

const char* unitDescription(Unit unit) {
  switch (unit) {
    case Unit::decibel:
      return "a level in dB";
    case Unit::hertz:
      return "a frequency in Hz";
    case Unit::q:
      return "a Q";
    case Unit::none:
      break;
  }
  return "a plain number";
}

// The number as typed with the unit the parameter takes: "1000" -> "1000Hz".
std::string withUnit(Quantity quantity, const std::string& number) {
  switch (quantity) {
    case Quantity::bandGain:
    case Quantity::outputGain:
      return number + "dB";
    case Quantity::bandQ:
      return "Q" + number;
    case Quantity::bandFrequency:
      return number + "Hz";
    case Quantity::level:
    case Quantity::bypass:
      break;
  }
  return number;
}

const char* example(Quantity quantity) {
  switch (quantity) {
    case Quantity::bandGain:
      return "+6dB";
    case Quantity::bandQ:
      return "Q1.4";
    case Quantity::bandFrequency:
      return "1kHz";
    case Quantity::outputGain:
      return "-3dB";
    case Quantity::level:
    case Quantity::bypass:
      break;
  }
  return "0.5";
}

}  // namespace

bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    error = "--set " + text + ": expected NAME=VALUE or INDEX=VALUE";
    return false;
  }
  assignment.text = text;
  assignment.target = text.substr(0, equals);
  assignment.valueText = text.substr(equals + 1);
  return true;
}

bool resolveParameter(const std::string& target, const std::vector<std::string>& names, int& index,
                      std::string& error) {
  const auto named =
      std::find_if(names.begin(), names.end(), [&](const std::string& name) { return sameNoCase(name, target); });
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
            (names.empty() ? std::string("no parameters") : "indices 0.." + std::to_string(names.size() - 1));
    return false;
  }
  const std::string close = suggestions(target, names);
  error = "unknown parameter '" + target + "'; " +
          (close.empty() ? "'veltris inspect' lists the " + std::to_string(names.size()) + " parameters"
                         : "did you mean one of: " + close);
  return false;
}

bool resolveValue(const ParameterAssignment& assignment, int index, const std::string& name, bool veltris, float& value,
                  std::string& error) {
  const std::string where = "--set " + assignment.text + ": ";
  const std::string shown = name.empty() ? "parameter " + std::to_string(index) : name;
  const std::optional<Quantity> quantity = veltris ? veltrisQuantity(index) : std::nullopt;
  TypedValue typed;
  if (!parseTypedValue(assignment.valueText, typed)) {
    error =
        where + "'" + assignment.valueText + "' is not a number" +
        (!quantity ? std::string(" from 0 to 1") : std::string(" from 0 to 1 nor a value like ") + example(*quantity));
    return false;
  }
  if (typed.unit == Unit::none) {
    if (typed.number < 0.0 || typed.number > 1.0) {
      error = where + "a plain number is a normalised value and must be from 0 to 1" +
              (!quantity ? std::string()
                         : "; for " + std::string(quantityDescription(quantity)) + " write " + name + "=" +
                               withUnit(*quantity, assignment.valueText));
      return false;
    }
    value = static_cast<float>(typed.number);
    return true;
  }
  if (!veltris) {
    error = where + "units are understood only for Veltris; give this plug-in's normalised value from 0 to 1";
    return false;
  }
  if (!quantity) {
    error = where + shown + " takes only a normalised value from 0 to 1, not " + unitDescription(typed.unit);
    return false;
  }
  if (!unitFits(typed.unit, *quantity)) {
    error = where + shown + " is " + quantityDescription(quantity) + ", not " + unitDescription(typed.unit) +
            " (e.g. " + name + "=" + example(*quantity) + ")";
    return false;
  }
  const PhysicalRange range = physicalRange(*quantity);
  // The ends are single-precision constants ("Q0.1" is a hair below 0.1f).
  const double slack = 1e-6 * std::max(1.0, std::max(std::fabs(range.low), std::fabs(range.high)));
  if (typed.number < range.low - slack || typed.number > range.high + slack) {
    error = where + "out of range; " + shown + " goes from " + rangeDescription(*quantity);
    return false;
  }
  value = normalisedFor(*quantity, std::clamp(typed.number, range.low, range.high));
  return true;
}

}  // namespace veltris_cli
