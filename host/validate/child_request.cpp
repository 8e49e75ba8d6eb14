// SPDX-License-Identifier: MIT
#include "host/validate/child_request.h"

#include <cstdio>
#include <cstdlib>

namespace validate {
namespace {

constexpr const char* kChildChannelVariable = "VELTRIS_VALIDATE_CHANNEL";
constexpr const char* kChildSeedVariable = "VELTRIS_VALIDATE_SEED";
constexpr const char* kChildQuickVariable = "VELTRIS_VALIDATE_QUICK";
constexpr const char* kChildPluginVariable = "VELTRIS_VALIDATE_PLUGIN";

}  // namespace

const char* const kChildTestVariable = "VELTRIS_VALIDATE_CHILD";

std::vector<std::pair<const char*, std::string>> childVariables(const TestCase& test, const RunSettings& settings,
                                                                unsigned seed, const std::string& channel) {
  return {{kChildTestVariable, test.family + "/" + test.name},
          {kChildChannelVariable, channel},
          {kChildSeedVariable, std::to_string(seed)},
          {kChildQuickVariable, settings.quick ? "1" : "0"},
          {kChildPluginVariable, settings.plugin}};
}

bool readChildRequest(ChildRequest& request) {
  const char* id = std::getenv(kChildTestVariable);
  if (!id) return false;
  request.test = id;
  request.channel = std::getenv(kChildChannelVariable);
  const char* seedText = std::getenv(kChildSeedVariable);
  request.seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 0;
  const char* quickText = std::getenv(kChildQuickVariable);
  request.quick = quickText && quickText[0] == '1';
  const char* plugin = std::getenv(kChildPluginVariable);
  request.plugin = plugin ? plugin : "";
  return true;
}

int childExitCode(const TestContext& context) {
  std::fflush(nullptr);
  return context.failed() ? 1 : 0;
}

int runRequestedTest(const std::vector<TestCase>& tests, const std::string& wanted, TestContext& context) {
  for (const TestCase& test : tests) {
    if (test.family + "/" + test.name != wanted) continue;
    test.body(context);
    return childExitCode(context);
  }
  context.fail("no test named " + wanted);
  return 1;
}

}  // namespace validate
