// SPDX-License-Identifier: MIT
// `veltris plot`, `preset` and `inspect` with the real plug-in.
#include <cairo.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "host/lib/fxp_program.h"
#include "host/lib/plugin.h"
#include "host/tests/test_support.h"

namespace {

using hosttest::runTool;
using hosttest::TempDir;

std::vector<std::string> withPlugin(std::vector<std::string> args, const std::string& plugin = VELTRIS_PLUGIN_PATH) {
  args.push_back("--plugin");
  args.push_back(plugin);
  return args;
}

// frequency -> {left, right}
std::map<double, std::pair<double, double>> parseCsv(const std::string& text) {
  std::map<double, std::pair<double, double>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("frequency_hz,left_db,right_db", 0), 0u) << line;
  while (std::getline(lines, line)) {
    double f = 0, l = 0, r = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &f, &l, &r), 3) << line;
    rows[f] = {l, r};
  }
  return rows;
}

TEST(VeltrisPlot, CsvShowsABellWhereItWasSet) {
  const auto run =
      runTool(withPlugin({"plot", "--csv", "--set", "Gain4=+12dB", "--set", "Freq4=1kHz", "--set", "Width4=Q1"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = parseCsv(run.out);
  ASSERT_EQ(rows.count(1000.0), 1u);
  EXPECT_NEAR(rows.at(1000.0).first, 12.0, 0.1);
  EXPECT_NEAR(rows.at(1000.0).second, 12.0, 0.1);
  for (double far : {20.0, 20000.0}) {
    ASSERT_EQ(rows.count(far), 1u) << far;
    EXPECT_NEAR(rows.at(far).first, 0.0, 0.1) << far;
  }
  EXPECT_EQ(rows.begin()->first, 20.0);
  EXPECT_EQ(rows.rbegin()->first, 20000.0);
  // The peak is the bell's own: nowhere higher than at its centre.
  for (const auto& [frequency, db] : rows) EXPECT_LE(db.first, rows.at(1000.0).first + 1e-3) << frequency;
}

TEST(VeltrisPlot, EveryFormOfASettingGivesTheSameCurve) {
  const std::vector<std::vector<std::string>> forms = {
      {"Gain4=+12dB", "Freq4=1kHz", "Width4=Q1", "Loudness=-3dB"},
      {"Gain4=12", "Freq4=1000", "Width4=1", "Loudness=-3"},
      {"gain4=12", "freq4=1k", "q4=1Q", "output_gain=-3"},
  };
  std::vector<std::string> curves;
  for (const auto& form : forms) {
    SCOPED_TRACE(::testing::PrintToString(form));
    std::vector<std::string> args{"plot", "--csv"};
    for (const std::string& set : form) args.insert(args.end(), {"--set", set});
    const auto run = runTool(withPlugin(args));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NEAR(parseCsv(run.out).at(1000.0).first, 9.0, 0.1);
    curves.push_back(run.out);
  }
  for (const std::string& curve : curves) EXPECT_EQ(curve, curves.front());
}

TEST(VeltrisPlot, OutputGainAndRateAreHonoured) {
  const auto run = runTool(withPlugin({"plot", "--csv", "--rate", "32000", "--set", "Loudness=-12dB"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rows = parseCsv(run.out);
  EXPECT_EQ(rows.rbegin()->first, 16000.0);
  for (const auto& [frequency, db] : rows) EXPECT_NEAR(db.first, -12.0, 0.06) << frequency;
}

TEST(VeltrisPlot, AnyEffectWithInputsCanBePlotted) {
  const auto run = runTool(withPlugin({"plot", "-o", "-", "--csv", "--set", "Gain=0.5"}, FAKE_PLUGIN));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const auto& [frequency, db] : parseCsv(run.out)) EXPECT_NEAR(db.first, 20 * std::log10(0.5), 1e-3) << frequency;
  const auto bands = runTool(withPlugin({"plot", "--csv", "--bands"}, FAKE_PLUGIN));
  EXPECT_EQ(bands.exitCode, 1);
  EXPECT_NE(bands.err.find("--bands"), std::string::npos) << bands.err;
}

TEST(VeltrisPlot, PngIsWrittenAtomicallyAndDecodes) {
  TempDir dir;
  const std::string png = dir.file("curve.png");
  const auto run = runTool(withPlugin({"plot", "-o", png, "--bands", "--set", "Gain2=-6dB", "--set", "Gain8=+9dB",
                                       "--width", "800", "--height", "400"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"curve.png"});
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 800);
  EXPECT_EQ(cairo_image_surface_get_height(image), 400);
  // Not a blank canvas: the curve and grid put more than one colour on it.
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 400; y += 3)
    for (int x = 0; x < 800; x += 3) colours.insert(*reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x));
  EXPECT_GT(colours.size(), 10u);
  cairo_surface_destroy(image);
}

TEST(VeltrisPlot, DashWritesTheChartToStandardOutput) {
  TempDir dir;
  const auto run = runTool(withPlugin({"plot", "-o", "-", "--width", "320", "--height", "200"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
  hosttest::writeBytes(dir.file("out.png"), run.out);
  cairo_surface_t* image = cairo_image_surface_create_from_png(dir.file("out.png").c_str());
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 320);
  cairo_surface_destroy(image);
}

TEST(VeltrisPreset, SaveThenLoadGivesEveryValueAndTheName) {
  TempDir dir;
  const std::string first = dir.file("first.fxp");
  const std::string second = dir.file("second.fxp");
  auto run = runTool(
      withPlugin({"preset", "save", first, "--name", "Warm master", "--set", "Gain4=+6dB", "--set", "Freq4=1kHz",
                  "--set", "Width4=Q1.4", "--set", "Loudness=-3dB", "--set", "Serial=0.25", "--set", "40=0.125"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Loaded by the tool and saved again: nothing is lost on the way.
  run = runTool(withPlugin({"preset", "save", second, "--preset", first}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(hosttest::readBytes(second), hosttest::readBytes(first));

  vsthost::FxpProgram program;
  std::string error;
  ASSERT_TRUE(vsthost::readFxpFile(first, program, error)) << error;
  EXPECT_EQ(program.uniqueId, 0x6B375277);
  ASSERT_EQ(program.parameters.size(), 45u);
  EXPECT_EQ(program.name, "Warm master");
  EXPECT_FLOAT_EQ(program.parameters[9], 0.65f);
  EXPECT_EQ(program.parameters[30], 0.25f);
  EXPECT_EQ(program.parameters[40], 0.125f);

  // And any other host restoring it by setParameter of every index gets the same values back.
  auto plugin = vsthost::Plugin::load(VELTRIS_PLUGIN_PATH, error);
  ASSERT_TRUE(plugin) << error;
  plugin->open();
  ASSERT_TRUE(vsthost::applyProgram(*plugin, program, error)) << error;
  for (int i = 0; i < 45; ++i) EXPECT_EQ(plugin->getParameter(i), program.parameters[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(plugin->programName(), "Warm master");
  plugin->close();
}

TEST(VeltrisPreset, ShowPrintsMeanings) {
  TempDir dir;
  const std::string file = dir.file("p.fxp");
  ASSERT_EQ(runTool(withPlugin({"preset", "save", file, "--set", "Freq4=2kHz"})).exitCode, 0);
  const auto run = runTool({"preset", "show", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* part : {"'k7Rw' (0x6B375277)", "parameters:  45", "2000 Hz", "Init"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
}

TEST(VeltrisInspect, TextAndJsonShowSettingsInUnits) {
  const auto text = runTool(withPlugin({"inspect", "--set", "Gain4=+6dB", "--set", "Width4=Q1.4"}));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  for (const char* part : {"0x6B375277 'k7Rw'", "Gain4", "0.650000 6.0 dB", "Q1.40", "Loudness", "Init"})
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  const auto json = runTool(withPlugin({"inspect", "--json"}));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
  for (const char* part :
       {"\"uniqueId\":{\"value\":1798787703,\"hex\":\"0x6B375277\",\"text\":\"k7Rw\"}",
        "{\"index\":32,\"name\":\"Loudness\",\"label\":\"dB\"", "\"meaning\":\"32 Hz\"", "\"numParams\":45"})
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
}

}  // namespace
