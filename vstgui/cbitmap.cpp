#include "vstgui/cbitmap.h"

#include <cstring>

#include "vstgui/bmp_decoder.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/resources.h"

namespace {

constexpr std::uint32_t kTransparentKey = 0xFFFF00FFu;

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

bool isPng(const unsigned char* data, std::size_t size) {
  static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// Decodes through cairo's PNG reader (libpng underneath) into straight pixels.
bool decodePng(const unsigned char* data, std::size_t size, vstgui::DecodedImage& image) {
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
  return ok && image.width > 0 && image.height > 0;
}

cairo_surface_t* surfaceOver(std::vector<std::uint32_t>& data, long width, long height) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(data.data()),
                                             CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                             static_cast<int>(height), static_cast<int>(width * 4));
}

}  // namespace

CBitmap::CBitmap(long id) : resourceID(id) {
  const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(static_cast<int>(id));
  if (resource == nullptr) return;
  vstgui::DecodedImage image;
  const bool decoded = isPng(resource->data, resource->size)
                           ? decodePng(resource->data, resource->size, image)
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

void CBitmap::paint(CDrawContext* context, cairo_surface_t* surface, const CRect& rect,
                    const CPoint& offset) {
  if (context == nullptr || surface == nullptr) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  cairo_rectangle(cr, static_cast<double>(rect.left), static_cast<double>(rect.top),
                  static_cast<double>(rect.width()), static_cast<double>(rect.height()));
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
