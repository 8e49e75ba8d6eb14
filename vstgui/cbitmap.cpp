// SPDX-License-Identifier: MIT
#include "vstgui/cbitmap.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/resources.h"

CBitmap::CBitmap(long id) : resourceID(id) {
  Variant& base = variants[0];
  base.tried = true;
  if (!loadVariant(id, base)) return;
  width = base.width;
  height = base.height;
}

CBitmap::~CBitmap() {
  for (Variant& v : variants) releaseVariant(v);
}

CBitmap::Variant* CBitmap::variant(int factor) {
  if (factor < 1 || factor > kFactors || !isLoaded()) return nullptr;
  Variant& v = variants[factor - 1];
  if (!v.tried) {
    v.tried = true;
    // Art of another size than the factor says would misplace everything drawn from it.
    if (loadVariant(vstgui::scaledResourceID(resourceID, factor), v) &&
        (v.width != width * factor || v.height != height * factor)) {
      releaseVariant(v);
      v = Variant{};
      v.tried = true;
    }
  }
  return v.width > 0 ? &v : nullptr;
}

int CBitmap::factorFor(double scale) {
  // The nearest larger, scaled down where it is not exact; beyond the largest,
  // the largest scaled up.
  int wanted = kFactors;
  for (int factor = 1; factor <= kFactors; ++factor) {
    if (static_cast<double>(factor) >= scale - 1e-9) {
      wanted = factor;
      break;
    }
  }
  for (int factor = wanted; factor <= kFactors; ++factor) {
    if (variant(factor) != nullptr) return factor;
  }
  for (int factor = wanted - 1; factor > 1; --factor) {
    if (variant(factor) != nullptr) return factor;
  }
  return 1;
}

void CBitmap::drawAt(CDrawContext* context, const CRect& rect, const CPoint& offset, bool keyed) {
  if (context == nullptr || !isLoaded()) return;
  const int factor = factorFor(context->getScale());
  Variant* v = variant(factor);
  if (v != nullptr) paint(context, *v, factor, keyed, rect, offset);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  drawAt(context, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  drawAt(context, rect, offset, true);
}
