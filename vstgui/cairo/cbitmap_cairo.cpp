#include "vstgui/cbitmap.h"

#include <cstring>

#include "vstgui/bmp_decoder.h"
#include "vstgui/cairo/png_decoder.h"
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

CBitmap::CBitmap(long id) : resourceID(id) {
  const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(static_cast<int>(id));
  if (resource == nullptr) return;
  vstgui::DecodedImage image;
  const bool decoded = vstgui::isPng(resource->data, resource->size)
                           ? vstgui::decodePng(resource->data, resource->size, image)
                           : vstgui::decodeWindowsBitmap(resource->data, resource->size, image);
  if (!decoded) return;
  width = image.width;
  height = image.height;
  pixels = std::move(image.pixels);
}

CBitmap::~CBitmap() {
  if (opaque != nullptr) cairo_surface_destroy(opaque);
  if (keyed != nullptr) cairo_surface_destroy(keyed);
}

cairo_surface_t* CBitmap::opaqueSurface() {
  if (opaque == nullptr && isLoaded()) opaque = surfaceOver(pixels, width, height);
  return opaque;
}

cairo_surface_t* CBitmap::keyedSurface() {
  if (keyed == nullptr && isLoaded()) {
    keyedPixels = pixels;
    for (auto& p : keyedPixels) {
      if (p == kTransparentKey) p = 0;
    }
    keyed = surfaceOver(keyedPixels, width, height);
  }
  return keyed;
}

void CBitmap::paint(CDrawContext* context, cairo_surface_t* surface, const CRect& rect, const CPoint& offset) {
  if (context == nullptr || surface == nullptr) return;
  cairo_t* cr = context->getNative();
  cairo_save(cr);
  cairo_rectangle(cr, static_cast<double>(rect.left), static_cast<double>(rect.top), static_cast<double>(rect.width()),
                  static_cast<double>(rect.height()));
  cairo_clip(cr);
  cairo_set_source_surface(cr, surface, static_cast<double>(rect.left - offset.h),
                           static_cast<double>(rect.top - offset.v));
  cairo_paint(cr);
  cairo_restore(cr);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  paint(context, opaqueSurface(), rect, offset);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  paint(context, keyedSurface(), rect, offset);
}
