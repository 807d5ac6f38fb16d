// Text drawn into images with the platform font record.
#include <gtest/gtest.h>

#include <cwchar>

#include "Image/ops/PixelOps.h"
#include "Image/ops/TextDrawing.h"
#include "TqBase.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"

namespace {

using namespace imgtest;

class ImageText : public SdkTest {};

// The height is stored negated and the weight set to 700; at most 31 characters of the face are
// copied into a zeroed record.
TqFontRec Font(int pixels, const wchar_t* face = L"DejaVu Sans") {
  TqFontRec font{};
  font.info.height = -pixels;
  font.info.weight = 700;
  std::wcsncpy(font.info.faceName, face, 31);
  return font;
}

Image White(int width, int height, int type) {
  Image image = MakeImage(width, height, type);
  // The whole widthStep is set, padding included, so every byte starts at 255.
  for (int y = 0; y < height; ++y) std::memset(tq::PictureRow(*image, y), 255, image->widthStep);
  return image;
}

// Rows (from the top) that hold at least one pixel darker than `below`.
std::vector<int> InkRows(const TqImageRec& image, int below = 128) {
  // Any channel byte below the threshold marks the row; the break lists each row once, so rows
  // come out in ascending order.
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width * tq::BytesPerPixel(image); ++x)
      if (tq::PictureRow(image, y)[x] < below) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST_F(ImageText, TextStandsUprightInsideItsBoxAndTheRoi) {
  Image image = White(120, 60, TQ_IMAGE_COLOR);
  const ImageROI roi{10, 5, 110, 55};
  ASSERT_EQ(TqSetImageROI(image.get(), &roi), TQ_OK);
  TqFontRec font = Font(30);
  // An underscore sits at the bottom of the text box: upside-down drawing
  // would put it at the top.
  ASSERT_EQ(tq::DrawImageText(image.get(), 5, 5, L"_", &font, 0x000000, 255), TQ_OK);
  const std::vector<int> rows = InkRows(*image);
  ASSERT_FALSE(rows.empty());
  // The ROI top (5), the draw y (5) and half the 30-pixel font (15) give 25: ink below that means
  // the underscore lies in the lower half of its box.
  EXPECT_GT(rows.front(), 5 + 5 + 15);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      if (x < 10 || x >= 110 || y < 5 || y >= 55) {
        // Only the first channel byte is checked outside the ROI; on white, any dark ink changes
        // it.
        ASSERT_EQ(Pixel(*image, x, y)[0], 255) << x << "," << y;
      }
}

TEST_F(ImageText, TextIsClippedToTheRoi) {
  Image image = White(100, 40, TQ_IMAGE_GRAY);
  const ImageROI roi{20, 0, 40, 40};
  ASSERT_EQ(TqSetImageROI(image.get(), &roi), TQ_OK);
  TqFontRec font = Font(30);
  // Drawing starts 30 columns left of the ROI, so the wide text spans the ROI and must be cut at
  // both of its edges.
  ASSERT_EQ(tq::DrawImageText(image.get(), -10, 0, L"WWWWWW", &font, 0, 255), TQ_OK);
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint8_t v = Pixel(*image, x, y)[0];
      if (x < 20 || x >= 40) {
        ASSERT_EQ(v, 255) << x << "," << y;
      } else if (v < 128) {
        ++inside;
      }
    }
  // More than 20 dark pixels inside the ROI shows that clipping did not remove all the text.
  EXPECT_GT(inside, 20);
}

TEST_F(ImageText, ChineseTextRendersItsOwnGlyphs) {
  TqFontRec font = Font(40, L"Noto Sans CJK SC");
  Image first = White(60, 60, TQ_IMAGE_GRAY), second = White(60, 60, TQ_IMAGE_GRAY);
  ASSERT_EQ(tq::DrawImageText(first.get(), 5, 5, L"中", &font, 0, 255), TQ_OK);
  ASSERT_EQ(tq::DrawImageText(second.get(), 5, 5, L"文", &font, 0, 255), TQ_OK);
  // A 40-pixel glyph should give more than 20 ink rows, not just a dot or a line.
  EXPECT_GT(InkRows(*first).size(), 20u);
  // Two characters drawn as the same missing-glyph box would be equal.
  EXPECT_NE(Pixels(*first), Pixels(*second));
}

TEST_F(ImageText, PartOpacityBlendsAndNothingOutsideTheBoxChanges) {
  Image image = White(200, 60, TQ_IMAGE_COLOR);
  TqFontRec font = Font(40);
  // Only the low byte of 0x180 counts as opacity; the call at 0x100 below draws nothing.
  ASSERT_EQ(tq::DrawImageText(image.get(), 10, 5, L"HH", &font, 0x000000, 0x180), TQ_OK);  // opacity 128
  int darkest = 255;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200 * 3; ++x) darkest = std::min<int>(darkest, tq::PictureRow(*image, y)[x]);
  // 255 + (((0 - 255) x 128 x 257) >> 16) with an arithmetic shift.
  EXPECT_EQ(darkest, 127);
  // Rows above the draw y of 5 stay white.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(Pixel(*image, x, y)[0], 255);

  // Red on grey comes out as red's grey value.
  Image grey = White(60, 60, TQ_IMAGE_GRAY);
  ASSERT_EQ(tq::DrawImageText(grey.get(), 5, 5, L"H", &font, 0x0000ff, 255), TQ_OK);
  int darkestGrey = 255;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) darkestGrey = std::min<int>(darkestGrey, Pixel(*grey, x, y)[0]);
  EXPECT_EQ(darkestGrey, 75);
}

TEST_F(ImageText, NothingToDrawAndBadArguments) {
  Image image = White(50, 30, TQ_IMAGE_COLOR);
  const std::vector<uint8_t> before = Pixels(*image);
  TqFontRec font = Font(20);
  // An opacity whose low byte is 0 succeeds and leaves the picture unchanged.
  EXPECT_EQ(tq::DrawImageText(image.get(), 2, 2, L"Hi", &font, 0, 0x100), TQ_OK);  // low byte 0
  EXPECT_EQ(tq::DrawImageText(image.get(), 500, 2, L"Hi", &font, 0, 100), TQ_OK);  // wholly outside
  // A corner beyond the 32-bit range is outside every ROI; it must not wrap
  // round into one.
  const ImageROI inner{10, 10, 40, 25};
  ASSERT_EQ(tq::ApplyImageROI(&inner, image.get()), TQ_OK);
  // Both a partial and a full opacity are tried with the far corner.
  for (int opacity : {100, 255})
    EXPECT_EQ(tq::DrawImageText(image.get(), INT32_MAX, INT32_MAX - 5, L"Hi", &font, 0, opacity), TQ_OK);
  // None of the three kinds of call above changed any pixel.
  EXPECT_EQ(Pixels(*image), before);
  // The C entry point rejects empty or null text, a null font and a null image.
  EXPECT_EQ(TqDrawImageString(image.get(), 2, 2, L"", &font, 0, 255), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDrawImageString(image.get(), 2, 2, nullptr, &font, 0, 255), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDrawImageString(image.get(), 2, 2, L"Hi", nullptr, 0, 255), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDrawImageString(nullptr, 2, 2, L"Hi", &font, 0, 255), TQ_E_BAD_ARGUMENT);
}

}  // namespace
