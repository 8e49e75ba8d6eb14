// SPDX-License-Identifier: MIT
// A bitmap from the module's numbered resources, kept as 32-bit pixels
// (0xAARRGGBB) and in the form the platform draws with. On Linux it is decoded
// from the embedded table (a Windows bitmap or a PNG); on Windows it is loaded
// from the module's resource section. Where the module also holds the art
// drawn at 2x or 3x (scaledResourceID), a context at a scale draws from the
// nearest larger of them, so that the bitmap stays sharp.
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

  // In the frame's coordinates: the size of the bitmap at 1x.
  long getWidth() const { return width; }
  long getHeight() const { return height; }
  long getResourceID() const { return resourceID; }
  // False when the resource is missing or not an image this toolkit reads.
  bool isLoaded() const { return width > 0 && height > 0; }
  const std::vector<std::uint32_t>& getPixels() const { return variants[0].pixels; }
  // The factor of the art that a context at `scale` draws from: 1, 2 or 3.
  int factorFor(double scale);

  // Copies the bitmap from `offset` on into `rect`.
  void draw(CDrawContext* context, const CRect& rect, const CPoint& offset);
  // The same, leaving out the pixels of the key colour magenta (255, 0, 255).
  void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset);

 protected:
  ~CBitmap() override;

 private:
  static constexpr int kFactors = 3;

  // The art at one factor, loaded when first drawn at a scale that wants it.
  struct Variant {
    bool tried = false;
    long width = 0;
    long height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> keyedPixels;
    NativeBitmap opaque = nullptr;
    NativeBitmap keyed = nullptr;
  };

  // Platform halves: read a resource into a variant, free what it holds, draw from it.
  static bool loadVariant(long id, Variant& variant);
  static void releaseVariant(Variant& variant);
  static void paint(CDrawContext* context, Variant& variant, int factor, bool keyed, const CRect& rect,
                    const CPoint& offset);
  // The variant of `factor` if the module has it at exactly that many times the 1x size.
  Variant* variant(int factor);
  void drawAt(CDrawContext* context, const CRect& rect, const CPoint& offset, bool keyed);

  long resourceID;
  long width = 0;
  long height = 0;
  Variant variants[kFactors];
};
