#pragma once
// The record behind TqFont: a font description, the stand-in for a logical
// font, measured and drawn with QFont/QFontMetrics (fontconfig substitutes
// faces that are missing).
#include <QFont>

#include "TqBase.h"

struct TqFontRec {
  TqFontInfo info;
};

namespace tq {

// The QFont for a description. A negative height is the character height in
// pixels, a positive one the cell height; both become a pixel size.
QFont ToQFont(const TqFontInfo& info);

}  // namespace tq
