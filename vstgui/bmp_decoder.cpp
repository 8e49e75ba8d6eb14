// SPDX-License-Identifier: MIT
#include "vstgui/bmp_decoder.h"

namespace vstgui {
namespace {

std::uint32_t readLittle(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

constexpr long kMaxSide = 16384;

}  // namespace

bool decodeWindowsBitmap(const unsigned char* data, std::size_t size, DecodedImage& image) {
  image = DecodedImage{};
  constexpr std::size_t kHeaders = 14 + 40;
  if (data == nullptr || size < kHeaders || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t pixelOffset = readLittle(data + 10, 4);
  const std::uint32_t infoSize = readLittle(data + 14, 4);
  const auto width = static_cast<std::int32_t>(readLittle(data + 18, 4));
  const auto rawHeight = static_cast<std::int32_t>(readLittle(data + 22, 4));
  const std::uint32_t bitsPerPixel = readLittle(data + 28, 2);
  const std::uint32_t compression = readLittle(data + 30, 4);
  if (infoSize < 40 || compression != 0 || (bitsPerPixel != 24 && bitsPerPixel != 32)) return false;
  const bool topDown = rawHeight < 0;
  const long height = topDown ? -static_cast<long>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;

  const std::size_t bytesPerPixel = bitsPerPixel / 8;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
  if (pixelOffset > size || (size - pixelOffset) / rowBytes < static_cast<std::size_t>(height)) {
    return false;
  }

  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (long y = 0; y < height; ++y) {
    const long storedRow = topDown ? y : height - 1 - y;
    const unsigned char* row = data + pixelOffset + static_cast<std::size_t>(storedRow) * rowBytes;
    for (long x = 0; x < width; ++x) {
      const unsigned char* px = row + static_cast<std::size_t>(x) * bytesPerPixel;
      image.pixels[static_cast<std::size_t>(y * width + x)] =
          0xFF000000u | (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0];
    }
  }
  return true;
}

}  // namespace vstgui
