// SPDX-License-Identifier: MIT
#include "vstgui/cairo/png_decoder.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>

namespace vstgui {
namespace {

struct PngReader {
  const unsigned char* data;
  std::size_t size;
  std::size_t at;
};

cairo_status_t readPngBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->size - reader->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool isPng(const unsigned char* data, std::size_t size) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool decodePng(const unsigned char* data, std::size_t size, DecodedImage& image) {
  image = DecodedImage{};
  PngReader reader{data, size, 0};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPngBytes, &reader);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_surface_flush(surface);
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    const bool hasAlpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    for (long y = 0; y < image.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(rows + y * stride);
      for (long x = 0; x < image.width; ++x) {
        std::uint32_t p = row[x];
        if (!hasAlpha) p |= 0xFF000000u;
        image.pixels[static_cast<std::size_t>(y * image.width + x)] = p;
      }
    }
  }
  cairo_surface_destroy(surface);
  if (!ok) image = DecodedImage{};
  return ok && image.width > 0 && image.height > 0;
}

}  // namespace vstgui
