// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vstgui {

struct DecodedImage {
  long width = 0;
  long height = 0;
  std::vector<std::uint32_t> pixels;  // rows top to bottom, 0xAARRGGBB
};

// Reads an uncompressed 24- or 32-bit Windows bitmap. Returns false, leaving
// `image` empty, for anything else or for a truncated file.
bool decodeWindowsBitmap(const unsigned char* data, std::size_t size, DecodedImage& image);

}  // namespace vstgui
