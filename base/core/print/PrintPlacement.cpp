/*
 * Turns an image's pixel size and resolution into whole millimetres, shrinks it to fit the
 * printable area with its aspect kept, and centres it there, converting back to device pixels with
 * integer arithmetic.
 */
#include "core/print/PrintPlacement.h"

namespace tq {
namespace {

// Millimetres per inch as the single-precision value it has always been
// computed with.
constexpr double kMmPerInch = static_cast<double>(25.4f);

int64_t RoundMm(double mm) { return static_cast<int64_t>(mm + 0.5); }

int64_t SideMm(int32_t pixels, int32_t dpi, int32_t areaMm, int32_t areaPixels) {
  // With a resolution, 600 pixels at 300 dpi give 600 × 25.4 / 300 = 50.8, rounded to 51 mm;
  // without one, pixels scale by the area's millimetres per device pixel.
  if (dpi != 0) return RoundMm(pixels * kMmPerInch / static_cast<uint32_t>(dpi));
  return RoundMm(static_cast<double>(pixels) * areaMm / areaPixels);
}

}  // namespace

bool PlaceImage(int32_t width, int32_t height, int32_t xDpi, int32_t yDpi, const PrintableArea& area,
                PagePlacement* placement) {
  if (area.widthMm <= 0 || area.heightMm <= 0 || area.widthPixels <= 0 || area.heightPixels <= 0) return false;
  int64_t w = SideMm(width, xDpi, area.widthMm, area.widthPixels);
  int64_t h = SideMm(height, yDpi, area.heightMm, area.heightPixels);
  const int64_t sizeX = area.widthMm, sizeY = area.heightMm;
  if (w > sizeX || h > sizeY) {
    // Compares w/sizeX with h/sizeY by cross-multiplying; the tighter side fills the area and the
    // other is scaled by the same ratio.
    if (w * sizeY < h * sizeX) {
      w = w * sizeY / h;
      h = sizeY;
    } else {
      h = h * sizeX / w;
      w = sizeX;
    }
  }
  placement->widthMm = static_cast<int32_t>(w);
  placement->heightMm = static_cast<int32_t>(h);
  placement->left = static_cast<int32_t>((sizeX - w) * area.widthPixels / (2 * sizeX));
  placement->top = static_cast<int32_t>((sizeY - h) * area.heightPixels / (2 * sizeY));
  placement->width = static_cast<int32_t>(w * area.widthPixels / sizeX);
  placement->height = static_cast<int32_t>(h * area.heightPixels / sizeY);
  return true;
}

}  // namespace tq
