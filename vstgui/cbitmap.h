// A bitmap from the module's numbered resources, kept as 32-bit pixels
// (0xAARRGGBB) and in the form the platform draws with. On Linux it is decoded
// from the embedded table (a Windows bitmap or a PNG); on Windows it is loaded
// from the module's resource section.
#pragma once

#include <cstdint>
#include <vector>

#include "native_drawing.h"
#include "vstgui/creferencecounter.h"
#include "vstgui/geometry.h"

class CDrawContext;

class CBitmap : public CReferenceCounter {
 public:
  explicit CBitmap(long resourceID);

  long getWidth() const { return width; }
  long getHeight() const { return height; }
  long getResourceID() const { return resourceID; }
  // False when the resource is missing or not an image this toolkit reads.
  bool isLoaded() const { return width > 0 && height > 0; }
  const std::vector<std::uint32_t>& getPixels() const { return pixels; }

  // Copies the bitmap from `offset` on into `rect`.
  void draw(CDrawContext* context, const CRect& rect, const CPoint& offset);
  // The same, leaving out the pixels of the key colour magenta (255, 0, 255).
  void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset);

 protected:
  ~CBitmap() override;

 private:
  void paint(CDrawContext* context, NativeBitmap surface, const CRect& rect, const CPoint& offset);
  NativeBitmap opaqueSurface();
  NativeBitmap keyedSurface();

  long resourceID;
  long width = 0;
  long height = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> keyedPixels;
  NativeBitmap opaque = nullptr;
  NativeBitmap keyed = nullptr;
};
