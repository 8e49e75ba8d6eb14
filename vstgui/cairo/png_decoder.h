// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "vstgui/bmp_decoder.h"

namespace vstgui {

bool isPng(const unsigned char* data, std::size_t size);
// Reads a PNG through cairo's reader (libpng underneath). Returns false, with
// `image` empty, for anything that is not a whole PNG.
bool decodePng(const unsigned char* data, std::size_t size, DecodedImage& image);

}  // namespace vstgui
