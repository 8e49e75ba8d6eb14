// SPDX-License-Identifier: MIT
// Numbered resources linked into the module, the toolkit's stand-in for a
// resource section. The table is generated at build time by the module that
// owns the resources.
#pragma once

#include <cstddef>

namespace vstgui {

struct EmbeddedResource {
  int id;
  const unsigned char* data;
  std::size_t size;
};

// The number under which a bitmap is kept drawn `factor` times larger (2 or 3).
constexpr long scaledResourceID(long id, int factor) { return factor <= 1 ? id : id + 1000L * factor; }

// Defined by the module's generated resource table; null for an unknown number.
const EmbeddedResource* findEmbeddedResource(int id);

}  // namespace vstgui
