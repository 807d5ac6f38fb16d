#pragma once
// The recording badge shown over the top of the live picture: the program's
// badge picture with its overlay, and the elapsed time written into it.
#include <QImage>
#include <QString>

namespace scanner {

// The badge picture with the overlay blended over it (source-over); a null
// image when the badge picture cannot be loaded.
QImage LoadRecordBadge();

// A copy of `base` with `text` in opaque white, 36 pixels high, centred on
// one line in the part right of x = 64. Null when `base` is null. The pixels
// are 32-bit B, G, R, A with straight alpha, as the viewer takes them.
QImage DrawRecordTime(const QImage& base, const QString& text);

}  // namespace scanner
