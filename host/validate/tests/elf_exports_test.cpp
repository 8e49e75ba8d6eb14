// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>

#include "host/validate/elf_exports.h"

namespace validate {
namespace {

TEST(ElfExports, ListsTheCanarysEntryPointAndNoHiddenSymbol) {
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(definedDynamicSymbols(CANARY_PLUGIN, names, error)) << error;
  EXPECT_NE(std::find(names.begin(), names.end(), "VSTPluginMain"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "processReplacing"), names.end());
}

TEST(ElfExports, RefusesAFileThatIsNotElf) {
  std::vector<std::string> names;
  std::string error;
  EXPECT_FALSE(definedDynamicSymbols("/proc/self/status", names, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace validate
