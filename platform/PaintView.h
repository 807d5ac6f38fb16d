#pragma once
// Painting on a pixel section's memory with Qt (Qt Gui: part of the window
// half of the platform layer).
#include <QImage>
#include <cstdint>

namespace platform {

// A QImage that paints straight onto pixel memory laid out bottom-up. The
// caller paints through FlipTransform() so that y grows downwards on the
// picture. 24-bit pixels are B, G, R; 32-bit pixels B, G, R, A.
QImage PaintView(uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t bitCount);

}  // namespace platform
