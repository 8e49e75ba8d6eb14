// A bitmap loaded from the module's numbered resources, decoded once into
// 32-bit pixels (0xAARRGGBB, opaque) that the drawing backends share.
#pragma once

#include <cstdint>
#include <vector>

#include "vstgui/creferencecounter.h"

class CBitmap : public CReferenceCounter {
 public:
  explicit CBitmap(long resourceID);

  long getWidth() const { return width; }
  long getHeight() const { return height; }
  long getResourceID() const { return resourceID; }
  // False when the resource is missing or not a bitmap this toolkit reads.
  bool isLoaded() const { return width > 0 && height > 0; }
  const std::vector<std::uint32_t>& getPixels() const { return pixels; }

 protected:
  ~CBitmap() override = default;

 private:
  long resourceID;
  long width = 0;
  long height = 0;
  std::vector<std::uint32_t> pixels;
};
