// Drawing SDK pictures into the window's 32-bit pictures.
#include <gtest/gtest.h>

#include <QImage>

#include "../base/ImageTestSupport.h"
#include "display/PictureDrawing.h"

namespace {

// Every width from a single pixel past the four-pixel steps, from a ROI
// inside the picture, placed inside the target and cut off at each edge:
// each covered pixel is the source's B, G, R, opaque; the rest is untouched.
TEST(PictureDrawing, ColourBlitCopiesEveryPixelOpaqueAndStaysInsideTheTarget) {
  constexpr QRgb kUntouched = 0xff345678;  // fill() keeps RGB32 opaque
  const struct {
    int x, y;
  } places[] = {{0, 0}, {3, 2}, {-2, -1}, {17, 9}};
  for (int width = 1; width <= 13; ++width) {
    imgtest::Image picture = imgtest::MakeImage(width + 3, 6, TQ_IMAGE_COLOR);
    imgtest::FillPattern(*picture, static_cast<uint8_t>(width));
    picture->roi = ImageROI{2, 1, width + 2, 5};  // width x 4 pixels
    for (const auto& at : places) {
      QImage target(20, 12, QImage::Format_RGB32);
      target.fill(kUntouched);
      tq::display::BlitColourImage(*picture, target, at.x, at.y);
      for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
          const int sx = x - at.x, sy = y - at.y;
          QRgb expected = kUntouched;
          if (sx >= 0 && sx < width && sy >= 0 && sy < 4) {
            const uint8_t* p = imgtest::Pixel(*picture, 2 + sx, 1 + sy);
            expected = qRgb(p[2], p[1], p[0]);
          }
          ASSERT_EQ(target.pixel(x, y), expected)
              << "width " << width << " at " << at.x << "," << at.y << ": " << x << "," << y;
        }
    }
  }
}

}  // namespace
