// SPDX-License-Identifier: MIT
#include "host/cli/response_chart.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace veltris_cli {
namespace {

constexpr double kLeft = 64, kRight = 24, kTop = 48, kBottom = 58;
// Below this a response is "off", and the chart would only waste its height on it.
constexpr double kFloorDb = -120.0;

struct Frame {
  double x0, y0, width, height;  // the plotting area
  double lowHz, highHz, lowDb, highDb;
  double x(double hz) const { return x0 + width * std::log(hz / lowHz) / std::log(highHz / lowHz); }
  double y(double db) const { return y0 + height * (highDb - db) / (highDb - lowDb); }
};

void colour(cairo_t* cr, const ChartColour& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Whole-pixel centres keep one-pixel lines sharp.
double crisp(double position) { return std::floor(position) + 0.5; }

std::string frequencyLabel(double hz) {
  char text[16];
  if (hz >= 1000.0)
    std::snprintf(text, sizeof text, "%gk", hz / 1000.0);
  else
    std::snprintf(text, sizeof text, "%g", hz);
  return text;
}

void centredText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.width / 2 - extents.x_bearing, y);
  cairo_show_text(cr, text.c_str());
}

void rightAlignedText(cairo_t* cr, double x, double y, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.width - extents.x_bearing, y - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
}

// Room for every curve, in whole steps of 6, 12 or 24 dB, never less than +-12 dB.
void dbRange(const Chart& chart, double& low, double& high, double& step) {
  double least = 0, most = 0;
  for (const ChartCurve& curve : chart.curves)
    for (double db : curve.db) {
      if (!std::isfinite(db)) continue;
      least = std::min(least, std::max(db, kFloorDb));
      most = std::max(most, db);
    }
  const double span = most - least;
  step = span <= 36 ? 6 : span <= 84 ? 12 : 24;
  low = std::min(-12.0, std::floor((least - 1) / step) * step);
  high = std::max(12.0, std::ceil((most + 1) / step) * step);
}

void drawGrid(cairo_t* cr, const Frame& f, double step) {
  cairo_set_line_width(cr, 1.0);
  for (double decade = 10; decade <= f.highHz; decade *= 10) {
    for (int multiple = 1; multiple < 10; ++multiple) {
      const double hz = decade * multiple;
      if (hz < f.lowHz || hz > f.highHz) continue;
      const double shade = multiple == 1 ? 0.74 : 0.89;
      cairo_set_source_rgb(cr, shade, shade, shade);
      cairo_move_to(cr, crisp(f.x(hz)), f.y0);
      cairo_line_to(cr, crisp(f.x(hz)), f.y0 + f.height);
      cairo_stroke(cr);
    }
  }
  for (double db = f.lowDb; db <= f.highDb + 1e-9; db += step) {
    const double shade = db == 0 ? 0.45 : 0.82;
    cairo_set_source_rgb(cr, shade, shade, shade);
    cairo_move_to(cr, f.x0, crisp(f.y(db)));
    cairo_line_to(cr, f.x0 + f.width, crisp(f.y(db)));
    cairo_stroke(cr);
  }

  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_font_size(cr, 12);
  for (double hz : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    if (hz >= f.lowHz && hz <= f.highHz) centredText(cr, f.x(hz), f.y0 + f.height + 18, frequencyLabel(hz));
  for (double db = f.lowDb; db <= f.highDb + 1e-9; db += step) {
    char text[16];
    std::snprintf(text, sizeof text, db > 0 ? "+%g" : "%g", db);
    rightAlignedText(cr, f.x0 - 8, f.y(db), text);
  }
  cairo_set_font_size(cr, 13);
  centredText(cr, f.x0 + f.width / 2, f.y0 + f.height + 42, "Frequency (Hz)");
  cairo_save(cr);
  cairo_translate(cr, 18, f.y0 + f.height / 2);
  cairo_rotate(cr, -std::acos(-1.0) / 2);
  centredText(cr, 0, 0, "Gain (dB)");
  cairo_restore(cr);
}

void drawMarkers(cairo_t* cr, const Frame& f, const std::vector<ChartMarker>& markers) {
  const double dashes[] = {4.0, 3.0};
  cairo_set_font_size(cr, 11);
  for (const ChartMarker& m : markers) {
    if (m.frequency < f.lowHz || m.frequency > f.highHz) continue;
    const double x = crisp(f.x(m.frequency));
    cairo_set_source_rgba(cr, 0.85, 0.45, 0.1, m.active ? 0.9 : 0.35);
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, x, f.y0);
    cairo_line_to(cr, x, f.y0 + f.height);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    centredText(cr, x, f.y0 - 6, m.label);
  }
}

void drawCurve(cairo_t* cr, const Frame& f, const std::vector<double>& frequencies, const ChartCurve& curve) {
  const double dashes[] = {7.0, 4.0};
  colour(cr, curve.colour);
  cairo_set_line_width(cr, curve.lineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_dash(cr, curve.dashed ? dashes : nullptr, curve.dashed ? 2 : 0, 0);
  for (std::size_t i = 0; i < frequencies.size() && i < curve.db.size(); ++i) {
    const double db = std::max(curve.db[i], f.lowDb - 10);
    if (i == 0)
      cairo_move_to(cr, f.x(frequencies[i]), f.y(db));
    else
      cairo_line_to(cr, f.x(frequencies[i]), f.y(db));
  }
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void drawLegend(cairo_t* cr, const Frame& f, const std::vector<ChartCurve>& curves) {
  double y = f.y0 + 16;
  cairo_set_font_size(cr, 12);
  for (const ChartCurve& curve : curves) {
    if (curve.label.empty()) continue;
    const double x = f.x0 + f.width - 110;
    colour(cr, curve.colour);
    cairo_set_line_width(cr, curve.lineWidth);
    cairo_move_to(cr, x, y - 4);
    cairo_line_to(cr, x + 24, y - 4);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, x + 30, y);
    cairo_show_text(cr, curve.label.c_str());
    y += 16;
  }
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool drawChartPng(const Chart& chart, int width, int height, std::string& png, std::string& error) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* cr = context.get();
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot draw the chart: ") + cairo_status_to_string(cairo_status(cr));
    return false;
  }
  Frame f{kLeft, kTop, width - kLeft - kRight, height - kTop - kBottom, chart.lowHz, chart.highHz, 0, 0};
  double step = 6;
  dbRange(chart, f.lowDb, f.highDb, step);

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_font_size(cr, 15);
  cairo_move_to(cr, f.x0, 22);
  cairo_show_text(cr, chart.title.c_str());

  drawGrid(cr, f, step);
  cairo_save(cr);
  cairo_rectangle(cr, f.x0, f.y0, f.width, f.height);
  cairo_clip(cr);
  for (const ChartCurve& curve : chart.curves) drawCurve(cr, f, chart.frequencies, curve);
  cairo_restore(cr);
  drawMarkers(cr, f, chart.markers);
  cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, crisp(f.x0), crisp(f.y0), std::floor(f.width), std::floor(f.height));
  cairo_stroke(cr);
  drawLegend(cr, f, chart.curves);

  cairo_surface_flush(surface.get());
  png.clear();
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot encode the chart: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

void releaseDrawingCaches() {
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace veltris_cli
