// SPDX-License-Identifier: MIT
#include "host/validate/junit_report.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace validate {
namespace {

std::string escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 allows no other control characters, and a plug-in's
        // backtrace may contain anything.
        if (c < 0x20 && c != '\n' && c != '\t')
          out += '?';
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

bool writeJunit(const std::string& path, const std::string& plugin, const std::vector<ReportedTest>& results,
                std::string& error) {
  std::map<std::string, std::vector<const ReportedTest*>> byFamily;
  for (const ReportedTest& result : results) byFamily[result.test->family].push_back(&result);
  std::ostringstream xml;
  xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"veltris validate " << escaped(plugin)
      << "\">\n";
  for (const auto& [family, tests] : byFamily) {
    int failures = 0, skipped = 0;
    double seconds = 0;
    for (const ReportedTest* t : tests) {
      failures += t->outcome.status == Outcome::Status::failed;
      skipped += t->outcome.status == Outcome::Status::skipped;
      seconds += t->outcome.seconds;
    }
    xml << "  <testsuite name=\"" << escaped(family) << "\" tests=\"" << tests.size() << "\" failures=\"" << failures
        << "\" skipped=\"" << skipped << "\" time=\"" << seconds << "\">\n";
    for (const ReportedTest* t : tests) {
      const Outcome& o = t->outcome;
      xml << "    <testcase classname=\"" << escaped(family) << "\" name=\"" << escaped(t->test->name) << "\" time=\""
          << o.seconds << "\">\n";
      std::string figures;
      for (const std::string& f : o.figures) figures += f + "\n";
      if (o.seeded) figures += "seed " + std::to_string(o.seed) + "\n";
      if (o.status == Outcome::Status::failed) {
        std::string detail;
        for (const std::string& f : o.failures) detail += f + "\n";
        for (const std::string& b : o.backtrace) detail += b + "\n";
        detail += o.logTail;
        xml << "      <failure message=\"" << escaped(o.failures.empty() ? "" : o.failures.front()) << "\">"
            << escaped(detail) << "</failure>\n";
      } else if (o.status == Outcome::Status::skipped) {
        xml << "      <skipped message=\"" << escaped(o.skipReason) << "\"/>\n";
      }
      xml << "      <system-out>" << escaped(figures) << "</system-out>\n    </testcase>\n";
    }
    xml << "  </testsuite>\n";
  }
  xml << "</testsuites>\n";
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  file << xml.str();
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace validate
