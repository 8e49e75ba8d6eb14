// SPDX-License-Identifier: MIT
#include <cmath>

#include "vstgui/bmp_decoder.h"
#include "vstgui/cairo/png_decoder.h"
#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/resources.h"

namespace {

constexpr std::uint32_t kTransparentKey = 0xFFFF00FFu;

cairo_surface_t* surfaceOver(std::vector<std::uint32_t>& data, long width, long height) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data.data()), CAIRO_FORMAT_ARGB32,
                                             static_cast<int>(width), static_cast<int>(height),
                                             static_cast<int>(width * 4));
}

}  // namespace

bool CBitmap::loadVariant(long id, Variant& variant) {
  const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(static_cast<int>(id));
  if (resource == nullptr) return false;
  vstgui::DecodedImage image;
  const bool decoded = vstgui::isPng(resource->data, resource->size)
                           ? vstgui::decodePng(resource->data, resource->size, image)
                           : vstgui::decodeWindowsBitmap(resource->data, resource->size, image);
  if (!decoded) return false;
  variant.width = image.width;
  variant.height = image.height;
  variant.pixels = std::move(image.pixels);
  return true;
}

void CBitmap::releaseVariant(Variant& variant) {
  if (variant.opaque != nullptr) cairo_surface_destroy(variant.opaque);
  if (variant.keyed != nullptr) cairo_surface_destroy(variant.keyed);
  variant.opaque = nullptr;
  variant.keyed = nullptr;
}

void CBitmap::paint(CDrawContext* context, Variant& variant, int factor, bool keyed, const CRect& rect,
                    const CPoint& offset) {
  if (keyed && variant.keyed == nullptr) {
    variant.keyedPixels = variant.pixels;
    for (auto& p : variant.keyedPixels) {
      if (p == kTransparentKey) p = 0;
    }
    variant.keyed = surfaceOver(variant.keyedPixels, variant.width, variant.height);
  } else if (!keyed && variant.opaque == nullptr) {
    variant.opaque = surfaceOver(variant.pixels, variant.width, variant.height);
  }
  cairo_surface_t* surface = keyed ? variant.keyed : variant.opaque;
  cairo_t* cr = context->getNative();
  if (cr == nullptr || surface == nullptr) return;
  const CRect target = context->toDevice(rect);
  cairo_save(cr);
  cairo_rectangle(cr, static_cast<double>(target.left), static_cast<double>(target.top),
                  static_cast<double>(target.width()), static_cast<double>(target.height()));
  cairo_clip(cr);
  const double scale = context->getScale();
  const double sourceLeft = static_cast<double>(offset.h) * factor;
  const double sourceTop = static_cast<double>(offset.v) * factor;
  if (scale == static_cast<double>(factor)) {
    // Pixel for pixel: the art was drawn at exactly this scale.
    cairo_set_source_surface(cr, surface, static_cast<double>(target.left) - sourceLeft,
                             static_cast<double>(target.top) - sourceTop);
  } else {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_matrix_t matrix;
    // Device pixels to the art's pixels; GOOD filters over the pixels a
    // device pixel covers when shrinking, so that the bevels stay smooth.
    cairo_matrix_init_translate(&matrix, sourceLeft, sourceTop);
    cairo_matrix_scale(&matrix, factor / scale, factor / scale);
    cairo_matrix_translate(&matrix, -static_cast<double>(target.left), -static_cast<double>(target.top));
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
  }
  cairo_paint(cr);
  cairo_restore(cr);
}
