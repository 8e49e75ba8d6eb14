// SPDX-License-Identifier: MIT
// A magnitude response drawn as a chart: dB against a logarithmic frequency
// axis, with a grid, labels, any number of curves and marked frequencies.
#pragma once

#include <string>
#include <vector>

namespace veltris_cli {

struct ChartColour {
  double red, green, blue, alpha;
};

struct ChartCurve {
  std::vector<double> db;  // one value per frequency of the chart
  double lineWidth = 1.0;
  ChartColour colour{0, 0, 0, 1};
  bool dashed = false;
  std::string label;  // shown in the legend when not empty
};

struct ChartMarker {
  double frequency;
  std::string label;
  bool active;  // drawn strongly; otherwise faintly
};

struct Chart {
  std::string title;
  std::vector<double> frequencies;  // ascending
  std::vector<ChartCurve> curves;
  std::vector<ChartMarker> markers;
  double lowHz = 20.0;
  double highHz = 20000.0;
};

// The chart as PNG bytes, or false with `error` set.
bool drawChartPng(const Chart& chart, int width, int height, std::string& png, std::string& error);

// Gives back what cairo and fontconfig keep for the life of the process, so
// that leak checkers see only real leaks. Call once, after the last drawing
// and after every plug-in (which may draw with them too) is gone.
void releaseDrawingCaches();

}  // namespace veltris_cli
