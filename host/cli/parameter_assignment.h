// `--set NAME=VALUE` arguments: a parameter named as the plug-in reports it,
// or by index; a normalised value from 0 to 1, or for Veltris a physical one
// ("+6dB", "1kHz", "Q1.4").
#pragma once

#include <string>
#include <vector>

namespace veltris_cli {

struct ParameterAssignment {
  std::string text;       // as typed, for messages
  std::string target;     // a parameter name or index
  std::string valueText;  // the value with its unit, if any
};

// Checks only the NAME=VALUE shape; needs no plug-in.
bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error);

// A case-insensitive exact name match wins over reading the target as an
// index, so a parameter literally named "3" stays reachable by name.
bool resolveParameter(const std::string& target, const std::vector<std::string>& names, int& index, std::string& error);

// The normalised value for parameter `index`. Units are understood only when
// `veltris` is set, through its mappings.
bool resolveValue(const ParameterAssignment& assignment, int index, const std::string& name, bool veltris, float& value,
                  std::string& error);

}  // namespace veltris_cli
