#pragma once
// Drawing the strip: everything is drawn into the back buffer at the moment
// something changes; the window's paint event only copies it.
#include <QRect>
#include <QString>

#include "display/thumbnail/ThumbnailStrip.h"

class QPainter;

namespace tq::thumbnail {

// Height of the name band at the bottom of every tile.
constexpr int32_t kNameBandHeight = 38;

// Hit areas of a tile in client pixels.
Rect CheckBoxRect(const Strip& strip, const Rect& tile);
Rect PictureBox(const Rect& tile);
Rect NameArea(const Rect& tile);

// Draws the whole client area into the back buffer and shows it.
void PaintThumbnail(Strip& strip);

// The last component of a path (the whole path when it has no '/').
std::wstring FileNameOf(const std::wstring& path);

// Draws a file name centred in the area: whole when it fits, else over two
// lines, the second cut with "..." (one line cut the same way when the area
// is less than two lines high); nothing when not even one line fits.
void DrawTileName(QPainter& painter, const QRect& area, const QString& name);

}  // namespace tq::thumbnail
