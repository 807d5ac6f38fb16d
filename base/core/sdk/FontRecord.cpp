/*
 * Builds a QFont from a font description, installing the font aliases first.
 */
#include "core/sdk/FontRecord.h"

#include <cstdlib>

#include "platform/FontAliases.h"

namespace tq {

QFont ToQFont(const TqFontInfo& info) {
  platform::InstallFontAliases();
  QFont font(QString::fromWCharArray(info.faceName));
  // Either sign of height becomes a pixel size; 0 leaves Qt's default size.
  const int height = std::abs(info.height);
  if (height > 0) font.setPixelSize(height);
  if (info.weight > 0) font.setWeight(static_cast<QFont::Weight>(info.weight));
  font.setItalic(info.italic != 0);
  font.setUnderline(info.underline != 0);
  font.setStrikeOut(info.strikeOut != 0);
  return font;
}

}  // namespace tq
