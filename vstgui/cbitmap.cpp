#include "vstgui/cbitmap.h"

#include "vstgui/bmp_decoder.h"
#include "vstgui/resources.h"

CBitmap::CBitmap(long id) : resourceID(id) {
  const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(static_cast<int>(id));
  if (resource == nullptr) return;
  vstgui::DecodedImage image;
  if (!vstgui::decodeWindowsBitmap(resource->data, resource->size, image)) return;
  width = image.width;
  height = image.height;
  pixels = std::move(image.pixels);
}
