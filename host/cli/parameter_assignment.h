// `--set NAME=VALUE` arguments: a parameter named as the plug-in reports it,
// or by index, and a normalised value.
#pragma once

#include <string>
#include <vector>

namespace veltris_cli {

struct ParameterAssignment {
  std::string target;  // a parameter name or index, as typed
  float value = 0.f;   // normalised, 0..1
};

// Checks the syntax and the value range; needs no plug-in.
bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error);

// A case-insensitive exact name match wins over reading the target as an
// index, so a parameter literally named "3" stays reachable by name.
bool resolveParameter(const std::string& target, const std::vector<std::string>& names,
                      int& index, std::string& error);

}  // namespace veltris_cli
