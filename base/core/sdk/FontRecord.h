#pragma once
// A font description (LiveFonts.h) as a QFont, the stand-in for a logical
// font, measured and drawn with QFont/QFontMetrics (fontconfig substitutes
// faces that are missing). Part of the window half.
#include <QFont>

#include "core/sdk/LiveFonts.h"

namespace tq {

// The QFont for a description. A negative height is the character height in
// pixels, a positive one the cell height; both become a pixel size.
QFont ToQFont(const TqFontInfo& info);

}  // namespace tq
