// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "vstgui/bmp_decoder.h"
#include "vstgui/cairo/png_decoder.h"
#include "vstgui/cbitmap.h"
#include "vstgui/resources.h"

namespace {

TEST(Bitmaps, TheFourResourcesAreEmbeddedWithTheirSizes) {
  struct Case {
    long id;
    long width;
    long height;
  };
  const Case cases[] = {{116, 255, 30}, {121, 54, 18}, {122, 22, 22}, {123, 54, 21}};
  for (const Case& c : cases) {
    const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(static_cast<int>(c.id));
    ASSERT_NE(resource, nullptr) << c.id;
    // 24 bits per pixel, uncompressed, as stored.
    EXPECT_EQ(resource->data[28], 24) << c.id;
    auto* bitmap = new CBitmap(c.id);
    EXPECT_TRUE(bitmap->isLoaded()) << c.id;
    EXPECT_EQ(bitmap->getWidth(), c.width) << c.id;
    EXPECT_EQ(bitmap->getHeight(), c.height) << c.id;
    bitmap->forget();
  }
}

TEST(Bitmaps, FieldsAreWhiteInsideAGreyBevel) {
  auto* field = new CBitmap(121);
  const auto& pixels = field->getPixels();
  const long w = field->getWidth();
  EXPECT_EQ(pixels[static_cast<std::size_t>(9 * w + 27)], 0xFFFFFFFFu);  // centre
  const std::uint32_t corner = pixels[0];
  EXPECT_NE(corner, 0xFFFFFFFFu);
  EXPECT_EQ((corner >> 16) & 0xFF, corner & 0xFF) << "the bevel is grey";
  field->forget();
}

TEST(Bitmaps, UnknownResourcesAndDamagedFilesLoadNothing) {
  auto* missing = new CBitmap(999);
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
  missing->forget();

  const vstgui::EmbeddedResource* resource = vstgui::findEmbeddedResource(121);
  ASSERT_NE(resource, nullptr);
  vstgui::DecodedImage image;
  EXPECT_FALSE(vstgui::decodeWindowsBitmap(resource->data, resource->size - 10, image));
  EXPECT_FALSE(vstgui::decodeWindowsBitmap(resource->data, 20, image));
  std::vector<unsigned char> compressed(resource->data, resource->data + resource->size);
  compressed[30] = 1;
  EXPECT_FALSE(vstgui::decodeWindowsBitmap(compressed.data(), compressed.size(), image));
  EXPECT_TRUE(image.pixels.empty());
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

TEST(Bitmaps, PngResourcesDecodeToTheirPixels) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 2);
  cairo_t* cr = cairo_create(source);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_rectangle(cr, 2, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  ASSERT_EQ(cairo_surface_write_to_png_stream(source, appendBytes, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(source);

  vstgui::DecodedImage image;
  ASSERT_TRUE(vstgui::isPng(png.data(), png.size()));
  ASSERT_TRUE(vstgui::decodePng(png.data(), png.size(), image));
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[5], 0xFF0000FFu);
  EXPECT_FALSE(vstgui::decodePng(png.data(), png.size() / 2, image));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(Bitmaps, ReferencesKeepABitmapAlive) {
  auto* bitmap = new CBitmap(116);
  bitmap->remember();
  EXPECT_EQ(bitmap->getNbReference(), 2);
  bitmap->forget();
  EXPECT_EQ(bitmap->getNbReference(), 1);
  bitmap->forget();
}

}  // namespace
