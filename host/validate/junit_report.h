// SPDX-License-Identifier: MIT
// The run as JUnit XML, one test suite per family, for CI dashboards.
#pragma once

#include <string>
#include <vector>

#include "host/validate/runner.h"

namespace validate {

struct ReportedTest {
  const TestCase* test;
  Outcome outcome;
};

bool writeJunit(const std::string& path, const std::string& plugin, const std::vector<ReportedTest>& results,
                std::string& error);

}  // namespace validate
