// Pixel operations on coordinate-coded pictures with odd ROIs: every turn and
// flip, the conversions to the stated formulas, and nothing written outside
// the destination ROI.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Image/ops/PixelFormulas.h"
#include "Image/ops/PixelOps.h"
#include "TqBase.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"

namespace {

using namespace imgtest;

// Fixture for the pixel-operation tests; images come from the helpers in imgtest and are released
// by their Image wrappers.
class ImageOps : public SdkTest {};

// Destination ROI pixel (dx, dy) comes from source ROI pixel Map(dx, dy, W, H).
using Map = std::function<std::pair<int, int>(int dx, int dy, int w, int h)>;

// Walks every destination ROI pixel, asks the map for its source position relative to the source
// ROI, passing the source ROI width and height, and compares bpp bytes.
void ExpectMapped(const TqImageRec& source, const TqImageRec& destination, const Map& map, const char* what) {
  const int w = tq::RoiWidth(source.roi), h = tq::RoiHeight(source.roi);
  const int bpp = tq::BytesPerPixel(source);
  for (int dy = 0; dy < tq::RoiHeight(destination.roi); ++dy)
    for (int dx = 0; dx < tq::RoiWidth(destination.roi); ++dx) {
      const auto [sx, sy] = map(dx, dy, w, h);
      const uint8_t* want = Pixel(source, source.roi.left + sx, source.roi.top + sy);
      const uint8_t* got = Pixel(destination, destination.roi.left + dx, destination.roi.top + dy);
      ASSERT_EQ(std::memcmp(want, got, bpp), 0) << what << " at " << dx << "," << dy;
    }
}

// Every pixel outside the ROI is as it was.
void ExpectOutsideUnchanged(const TqImageRec& image, const std::vector<uint8_t>& before, const char* what) {
  // Both snapshots are indexed as packed rows of width × bpp bytes, so only pixels, not row
  // padding, are compared.
  const std::vector<uint8_t> after = Pixels(image);
  const int bpp = tq::BytesPerPixel(image);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const bool inside = x >= image.roi.left && x < image.roi.right && y >= image.roi.top && y < image.roi.bottom;
      if (inside) continue;
      const size_t at = (static_cast<size_t>(y) * image.width + x) * bpp;
      ASSERT_EQ(std::memcmp(&before[at], &after[at], bpp), 0) << what << " outside at " << x << "," << y;
    }
}

// One turn or flip under test; quarter marks turns that swap the ROI's width and height.
struct TurnCase {
  const char* name;
  TqResult (*run)(TqImage, TqImage);
  bool quarter;
  Map map;
};

// Example for a 13 × 9 source: left sends destination (0, 0) back to source (12, 0), so the
// top-right corner becomes the top-left; right takes it from (0, 8); right mirror is a plain
// transpose.
const TurnCase kTurns[] = {
    {"mirror", TqRotateImageMirror, false, [](int x, int y, int w, int) { return std::pair{w - 1 - x, y}; }},
    {"flip", TqRotateImageFlip, false, [](int x, int y, int, int h) { return std::pair{x, h - 1 - y}; }},
    {"half", TqRotateImage180, false, [](int x, int y, int w, int h) { return std::pair{w - 1 - x, h - 1 - y}; }},
    {"left", TqRotateImageLeft, true, [](int x, int y, int w, int) { return std::pair{w - 1 - y, x}; }},
    {"right", TqRotateImageRight, true, [](int x, int y, int, int h) { return std::pair{y, h - 1 - x}; }},
    {"left mirror", TqRotateImageLeftMirror, true,
     [](int x, int y, int w, int h) { return std::pair{w - 1 - y, h - 1 - x}; }},
    {"right mirror", TqRotateImageRightMirror, true, [](int x, int y, int, int) { return std::pair{y, x}; }},
};

TEST_F(ImageOps, EveryTurnAndFlipMovesEachPixelWhereItBelongs) {
  for (int type : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    for (const TurnCase& turn : kTurns) {
      SCOPED_TRACE(std::string(turn.name) + (type == TQ_IMAGE_GRAY ? " grey" : " colour"));
      Image source = MakeCoded(23, 17, type);
      // Odd sizes make sure the middle row and column of each turn are handled.
      const ImageROI roi{3, 2, 16, 11};  // 13 x 9: odd both ways
      ASSERT_EQ(TqSetImageROI(source.get(), &roi), TQ_OK);
      const std::vector<uint8_t> sourceBefore = Pixels(*source);
      Image destination = MakeImage(29, 31, type);
      // The destination is larger than needed and patterned, so any write outside its ROI shows.
      FillPattern(*destination, 7);
      // Quarter turns need a 9 × 13 target; the others keep 13 × 9.
      const ImageROI target = turn.quarter ? ImageROI{5, 4, 5 + 9, 4 + 13} : ImageROI{6, 8, 6 + 13, 8 + 9};
      ASSERT_EQ(TqSetImageROI(destination.get(), &target), TQ_OK);
      const std::vector<uint8_t> destinationBefore = Pixels(*destination);
      ASSERT_EQ(turn.run(source.get(), destination.get()), TQ_OK);
      ExpectMapped(*source, *destination, turn.map, turn.name);
      ExpectOutsideUnchanged(*destination, destinationBefore, turn.name);
      // The source must be read only.
      EXPECT_EQ(Pixels(*source), sourceBefore);
      if (turn.quarter) {
        // The destination ROI must be the source's turned: untransposed is refused.
        const ImageROI untransposed{6, 8, 6 + 13, 8 + 9};
        ASSERT_EQ(TqSetImageROI(destination.get(), &untransposed), TQ_OK);
        const std::vector<uint8_t> before = Pixels(*destination);
        // A quarter turn into an untransposed ROI is refused with the destination untouched, and
        // so is a quarter turn into the source itself.
        EXPECT_EQ(turn.run(source.get(), destination.get()), TQ_E_BAD_ARGUMENT);
        EXPECT_EQ(Pixels(*destination), before);
        EXPECT_EQ(turn.run(source.get(), source.get()), TQ_E_BAD_ARGUMENT);
      } else {
        // In place: the same mapping over the source's own ROI.
        Image copy = MakeCoded(23, 17, type);
        ASSERT_EQ(TqSetImageROI(copy.get(), &roi), TQ_OK);
        ASSERT_EQ(turn.run(source.get(), nullptr), TQ_OK);
        ExpectMapped(*copy, *source, turn.map, turn.name);
        ExpectOutsideUnchanged(*source, sourceBefore, turn.name);
      }
    }
  }
}

TEST_F(ImageOps, TwoImageChecksRefuseBeforeWriting) {
  Image colour = MakeCoded(20, 10, TQ_IMAGE_COLOR);
  Image grey = MakeCoded(20, 10, TQ_IMAGE_GRAY);
  Image other = MakeCoded(20, 10, TQ_IMAGE_COLOR);
  // One column short of the other images' 20 × 10 ROI.
  const ImageROI smaller{0, 0, 19, 10};
  ASSERT_EQ(TqSetImageROI(other.get(), &smaller), TQ_OK);
  const std::vector<uint8_t> before = Pixels(*other);
  for (auto run : {TqReverseImage, TqRotateImageMirror, TqRotateImageFlip, TqRotateImage180, TqGrayScaleImage,
                   TqBinarizationImage, TqClearImageBkgnd, TqDenoisingImage}) {
    EXPECT_EQ(run(colour.get(), other.get()), TQ_E_BAD_ARGUMENT);  // ROI sizes differ
    EXPECT_EQ(run(colour.get(), grey.get()), TQ_E_BAD_ARGUMENT);   // types differ
    EXPECT_EQ(run(nullptr, colour.get()), TQ_E_BAD_ARGUMENT);
  }
  // Copying onto itself, or into a smaller ROI, is refused, as are blend and resize across types;
  // none of them write.
  EXPECT_EQ(TqCopyImage(colour.get(), colour.get()), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCopyImage(colour.get(), other.get()), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqBlendImage(colour.get(), grey.get(), 100), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqResizeImage(colour.get(), grey.get()), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(Pixels(*other), before);
  // Checked after deinit, then initialised again so the SDK is left as the test found it.
  TqDeinitSdk();
  EXPECT_EQ(TqReverseImage(colour.get(), nullptr), TQ_E_NOT_INITIALISED);
  TqInitSdk();
}

TEST_F(ImageOps, CopiesConvertByTheGreyFormula) {
  Image colour = MakeImage(4, 1, TQ_IMAGE_COLOR);
  // Each primary alone pins one weight of the grey formula; white stays 255.
  const uint8_t bgr[12] = {255, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0};  // white, red, green, blue
  std::memcpy(tq::PictureRow(*colour, 0), bgr, sizeof bgr);
  Image grey = MakeImage(4, 1, TQ_IMAGE_GRAY);
  ASSERT_EQ(TqCopyImage(colour.get(), grey.get()), TQ_OK);
  EXPECT_EQ(Pixels(*grey), (std::vector<uint8_t>{255, 75, 149, 29}));

  // Over the coded picture, between odd ROIs, both ways.
  Image coded = MakeCoded(31, 19, TQ_IMAGE_COLOR);
  // Both ROIs are 11 × 11 at different offsets in differently sized images.
  const ImageROI from{2, 3, 13, 14};
  ASSERT_EQ(TqSetImageROI(coded.get(), &from), TQ_OK);
  Image target = MakeImage(17, 15, TQ_IMAGE_GRAY);
  FillPattern(*target, 3);
  const ImageROI to{5, 1, 16, 12};
  ASSERT_EQ(TqSetImageROI(target.get(), &to), TQ_OK);
  const std::vector<uint8_t> before = Pixels(*target);
  ASSERT_EQ(TqCopyImage(coded.get(), target.get()), TQ_OK);
  ExpectOutsideUnchanged(*target, before, "colour to grey");
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      const uint8_t* c = Pixel(*coded, 2 + x, 3 + y);
      ASSERT_EQ(Pixel(*target, 5 + x, 1 + y)[0], tq::GreyOf(c[0], c[1], c[2])) << x << "," << y;
    }
  // Grey to colour copies the grey byte into all three channels; back (4, 6) comes from target ROI
  // pixel (5 + 4, 1 + 6) = (9, 7).
  Image back = MakeImage(11, 11, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqCopyImage(target.get(), back.get()), TQ_OK);
  const uint8_t* p = Pixel(*back, 4, 6);
  EXPECT_EQ(p[0], Pixel(*target, 9, 7)[0]);
  EXPECT_EQ(p[1], p[0]);
  EXPECT_EQ(p[2], p[0]);
}

TEST_F(ImageOps, GreyScaleKeepsTheTypeAndWorksInPlace) {
  Image colour = MakeCoded(15, 9, TQ_IMAGE_COLOR);
  const ImageROI roi{1, 1, 14, 8};
  ASSERT_EQ(TqSetImageROI(colour.get(), &roi), TQ_OK);
  // A second coded picture, identical to colour before it is greyed, kept as reference.
  Image original = MakeCoded(15, 9, TQ_IMAGE_COLOR);
  const std::vector<uint8_t> before = Pixels(*colour);
  ASSERT_EQ(TqGrayScaleImage(colour.get(), nullptr), TQ_OK);
  ExpectOutsideUnchanged(*colour, before, "grey scale");
  for (int y = 1; y < 8; ++y)
    for (int x = 1; x < 14; ++x) {
      const uint8_t* o = Pixel(*original, x, y);
      const uint8_t* p = Pixel(*colour, x, y);
      const uint8_t g = tq::GreyOf(o[0], o[1], o[2]);
      ASSERT_TRUE(p[0] == g && p[1] == g && p[2] == g) << x << "," << y;
    }
  Image grey = MakeCoded(15, 9, TQ_IMAGE_GRAY);
  const std::vector<uint8_t> greyBefore = Pixels(*grey);
  // Greying a grey image changes nothing; greying colour into a grey image is a type mismatch.
  EXPECT_EQ(TqGrayScaleImage(grey.get(), grey.get()), TQ_OK);
  EXPECT_EQ(Pixels(*grey), greyBefore);
  EXPECT_EQ(TqGrayScaleImage(original.get(), grey.get()), TQ_E_BAD_ARGUMENT);
}

// Rows long enough for the vector loops and their chunking (4096 pixels),
// with an odd tail, in place and into another image.
TEST_F(ImageOps, GreyScaleOfWideRowsMatchesTheFormula) {
  // 4133 pixels: one full 4096-pixel chunk and an odd tail of 37.
  Image source = MakeImage(4096 + 37, 3, TQ_IMAGE_COLOR);
  FillPattern(*source, 11);
  const std::vector<uint8_t> before = Pixels(*source);
  Image target = MakeImage(4096 + 37, 3, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqGrayScaleImage(source.get(), target.get()), TQ_OK);
  EXPECT_EQ(Pixels(*source), before);
  ASSERT_EQ(TqGrayScaleImage(source.get(), nullptr), TQ_OK);
  EXPECT_EQ(Pixels(*source), Pixels(*target));
  const std::vector<uint8_t> after = Pixels(*target);
  for (size_t i = 0; i < before.size(); i += 3) {
    const uint8_t g = tq::GreyOf(before[i], before[i + 1], before[i + 2]);
    ASSERT_TRUE(after[i] == g && after[i + 1] == g && after[i + 2] == g) << i / 3;
    // Every pixel up to i = 300 is checked; after that i grows by 291 plus the loop's 3, so every
    // 98th pixel.
    if (i > 300) i += 3 * 97;  // a sample of the rest
  }
}

// A ROI of a full-HD frame and more goes grey in bands of rows: every band
// lands on its own rows of the ROI, in place and into another image, and
// nothing outside the ROI changes.
TEST_F(ImageOps, GreyScaleOfALargeRoiInBandsMatchesTheFormula) {
  constexpr int kWidth = 1950, kHeight = 1110;
  // 1940 × 1105 pixels, offset 5 and 3 inside a 1950 × 1110 image.
  const ImageROI roi{5, 3, 1945, 1108};  // 1940 x 1105 pixels
  Image source = MakeImage(kWidth, kHeight, TQ_IMAGE_COLOR);
  FillPattern(*source, 29);
  const std::vector<uint8_t> before = Pixels(*source);
  ASSERT_EQ(TqSetImageROI(source.get(), &roi), TQ_OK);
  // The target is exactly the ROI's size, so its whole picture is the ROI's output.
  Image target = MakeImage(1940, 1105, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqGrayScaleImage(source.get(), target.get()), TQ_OK);
  EXPECT_EQ(Pixels(*source), before);
  ASSERT_EQ(TqGrayScaleImage(source.get(), nullptr), TQ_OK);
  ExpectOutsideUnchanged(*source, before, "grey scale");
  for (int y = roi.top; y < roi.bottom; ++y)
    for (int x = roi.left; x < roi.right; ++x) {
      const uint8_t* o = &before[(static_cast<size_t>(y) * kWidth + x) * 3];
      const uint8_t g = tq::GreyOf(o[0], o[1], o[2]);
      const uint8_t* in = Pixel(*source, x, y);
      // Pixels in the ROI and their counterparts in the target must both hold the grey of the
      // original.
      const uint8_t* out = Pixel(*target, x - roi.left, y - roi.top);
      ASSERT_TRUE(in[0] == g && in[1] == g && in[2] == g && out[0] == g && out[1] == g && out[2] == g)
          << x << "," << y;
    }
}

// A copy between ROIs of full-HD size and more goes in bands of rows: for
// every pair of types each row lands on its own row of the target's ROI,
// converted, and nothing outside that ROI changes.
TEST_F(ImageOps, CopyOfALargeRoiInBandsLandsEveryRowInItsPlace) {
  // Same size, different offsets, so a row landing on the wrong target row would show.
  const ImageROI from{5, 3, 1945, 1108}, to{7, 4, 1947, 1109};  // 1940 x 1105 pixels each
  for (const int32_t sourceType : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY})
    for (const int32_t targetType : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
      SCOPED_TRACE(std::to_string(sourceType) + " to " + std::to_string(targetType));
      Image source = MakeImage(1950, 1110, sourceType);
      FillPattern(*source, 31);
      ASSERT_EQ(TqSetImageROI(source.get(), &from), TQ_OK);
      Image target = MakeImage(1960, 1120, targetType);
      FillPattern(*target, 5);
      const std::vector<uint8_t> before = Pixels(*target);
      ASSERT_EQ(TqSetImageROI(target.get(), &to), TQ_OK);
      ASSERT_EQ(tq::CopyImageROI(source.get(), target.get()), TQ_OK);
      ExpectOutsideUnchanged(*target, before, "copy");
      // Samples every 7th row and every 3rd column.
      for (int y = 0; y < 1105; y += 7)
        for (int x = 0; x < 1940; x += 3) {
          const uint8_t* in = Pixel(*source, from.left + x, from.top + y);
          const uint8_t* out = Pixel(*target, to.left + x, to.top + y);
          // The expected grey is the formula for colour sources and the byte itself for grey.
          const uint8_t grey = sourceType == TQ_IMAGE_COLOR ? tq::GreyOf(in[0], in[1], in[2]) : in[0];
          if (targetType == TQ_IMAGE_GRAY) {
            ASSERT_EQ(out[0], grey) << x << "," << y;
          } else if (sourceType == TQ_IMAGE_COLOR) {
            ASSERT_TRUE(out[0] == in[0] && out[1] == in[1] && out[2] == in[2]) << x << "," << y;
          } else {
            ASSERT_TRUE(out[0] == grey && out[1] == grey && out[2] == grey) << x << "," << y;
          }
        }
    }
}

TEST_F(ImageOps, InversionBlendResizeAndAlphaKeyFollowTheirFormulas) {
  Image coded = MakeCoded(12, 8, TQ_IMAGE_GRAY);
  const ImageROI roi{2, 1, 9, 6};
  ASSERT_EQ(TqSetImageROI(coded.get(), &roi), TQ_OK);
  const std::vector<uint8_t> before = Pixels(*coded);
  ASSERT_EQ(TqReverseImage(coded.get(), nullptr), TQ_OK);
  ExpectOutsideUnchanged(*coded, before, "invert");
  // (4, 3) lies inside the ROI {2, 1, 9, 6}, so it is inverted.
  EXPECT_EQ(Pixel(*coded, 4, 3)[0], 255 - CodedGrey(4, 3));

  Image low = MakeImage(2, 1, TQ_IMAGE_GRAY), high = MakeImage(2, 1, TQ_IMAGE_GRAY);
  tq::PictureRow(*low, 0)[0] = 100, tq::PictureRow(*low, 0)[1] = 200;
  tq::PictureRow(*high, 0)[0] = 200, tq::PictureRow(*high, 0)[1] = 100;
  // With a = 0x80 = 128: (200 × 128 + 100 × 127) / 255 = 150.2 gives 150, and (100 × 128 + 200 ×
  // 127) / 255 = 149.8 gives 149, matching the expected bytes when truncated.
  ASSERT_EQ(TqBlendImage(high.get(), low.get(), 0x3380), TQ_OK);  // only the low byte counts
  EXPECT_EQ(Pixels(*low), (std::vector<uint8_t>{150, 149}));
  const std::vector<uint8_t> blended = Pixels(*low);
  ASSERT_EQ(TqBlendImage(high.get(), low.get(), 0), TQ_OK);
  // Weight 0 leaves the target as it is; 255 gives the source outright.
  EXPECT_EQ(Pixels(*low), blended);
  ASSERT_EQ(TqBlendImage(high.get(), low.get(), 255), TQ_OK);
  EXPECT_EQ(Pixels(*low), Pixels(*high));

  Image big = MakeCoded(20, 20, TQ_IMAGE_COLOR), same = MakeImage(20, 20, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqResizeImage(big.get(), same.get()), TQ_OK);
  // Resizing into the same size copies pixels exactly.
  EXPECT_EQ(Pixels(*same), Pixels(*big));
  Image small = MakeImage(14, 12, TQ_IMAGE_COLOR);
  FillPattern(*small, 1);
  const ImageROI part{2, 2, 9, 7};
  ASSERT_EQ(TqSetImageROI(small.get(), &part), TQ_OK);
  const std::vector<uint8_t> smallBefore = Pixels(*small);
  // Only the 7 × 5 ROI of the patterned target may change.
  ASSERT_EQ(TqResizeImage(big.get(), small.get()), TQ_OK);
  ExpectOutsideUnchanged(*small, smallBefore, "resize");

  Image keyed = MakeImage(3, 1, TQ_IMAGE_COLOR);
  const uint8_t bgr[9] = {255, 255, 255, 0, 0, 255, 255, 0, 0};  // white, red, blue
  std::memcpy(tq::PictureRow(*keyed, 0), bgr, 9);
  TqAlphaImageRec* record = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(3, 1, 96, 96, &record), TQ_OK);
  AlphaImage alpha(record);
  ASSERT_EQ(TqCopyImageToAlphaImage(keyed.get(), alpha.get(), 255), TQ_OK);
  // Alpha pixels are 4 bytes, so a[3], a[7] and a[11] are the alpha bytes of pixels 0, 1 and 2,
  // and a[8] is the blue pixel's blue byte.
  const uint8_t* a = tq::PictureRow(*alpha, 0);
  EXPECT_EQ(a[3], 0);    // white: its red byte is the key
  EXPECT_EQ(a[7], 0);    // red too: only red is compared
  EXPECT_EQ(a[11], 255);
  EXPECT_EQ(a[8], 255);  // colours stay as they were
  // 511 can match no byte, so every pixel is opaque.
  ASSERT_EQ(TqCopyImageToAlphaImage(keyed.get(), alpha.get(), 511), TQ_OK);
  EXPECT_EQ(a[3] & a[7] & a[11], 255);
}

// A bright page on a dark desk, a few dark strokes of text in its middle.
Image MakePageOnDesk(int type) {
  // A 200 × 150 page at (30, 25) valued 220 on a 40 desk, with a 100 × 3 stroke of 30 at rows 90
  // to 92.
  Image image = MakeImage(260, 200, type);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 260; ++x) {
      const bool page = x >= 30 && x < 230 && y >= 25 && y < 175;
      const bool stroke = page && y >= 90 && y < 93 && x >= 80 && x < 180;
      const uint8_t value = stroke ? 30 : page ? 220 : 40;
      uint8_t* p = tq::PictureRow(*image, y) + x * tq::BytesPerPixel(*image);
      for (int c = 0; c < tq::BytesPerPixel(*image); ++c) p[c] = value;
    }
  return image;
}

// Every pixel must end 0 or 255 with equal channels; no black within 8 pixels of either side of
// the page outline; most of the stroke, whose inner part holds 90 × 3 = 270 pixels, stays black.
TEST_F(ImageOps, BinarisationWhitensEverySideOfThePageOutline) {
  for (int type : {TQ_IMAGE_GRAY, TQ_IMAGE_COLOR}) {
    Image page = MakePageOnDesk(type);
    ASSERT_EQ(TqBinarizationImage(page.get(), nullptr), TQ_OK);
    const int bpp = tq::BytesPerPixel(*page);
    int blackNearOutline = 0, blackStroke = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 260; ++x) {
        const uint8_t* p = Pixel(*page, x, y);
        for (int c = 1; c < bpp; ++c) ASSERT_EQ(p[c], p[0]);
        ASSERT_TRUE(p[0] == 0 || p[0] == 255);
        const bool nearVertical = (std::abs(x - 30) < 8 || std::abs(x - 230) < 8) && y > 20 && y < 180;
        const bool nearHorizontal = (std::abs(y - 25) < 8 || std::abs(y - 175) < 8) && x > 25 && x < 235;
        if ((nearVertical || nearHorizontal) && p[0] == 0) ++blackNearOutline;
        if (y >= 90 && y < 93 && x >= 85 && x < 175 && p[0] == 0) ++blackStroke;
      }
    EXPECT_EQ(blackNearOutline, 0) << "type " << type;
    EXPECT_GT(blackStroke, 200) << "type " << type;
  }
}

TEST_F(ImageOps, BackgroundClearingKeepsTheTextAndWhitensTheRest) {
  Image page = MakePageOnDesk(TQ_IMAGE_COLOR);
  const ImageROI roi{10, 10, 250, 190};
  ASSERT_EQ(TqSetImageROI(page.get(), &roi), TQ_OK);
  // The target is the ROI's size, so picture pixel (x, y) is found at (x − 10, y − 10).
  Image cleared = MakeImage(240, 180, TQ_IMAGE_COLOR);
  ASSERT_EQ(TqClearImageBkgnd(page.get(), cleared.get()), TQ_OK);
  EXPECT_EQ(Pixel(*cleared, 100 - 10, 91 - 10)[0], 30);   // text pixel kept as it was
  EXPECT_EQ(Pixel(*cleared, 60 - 10, 60 - 10)[0], 255);   // page
  EXPECT_EQ(Pixel(*cleared, 0, 0)[0], 255);               // desk
  const std::vector<uint8_t> before = Pixels(*page);
  ASSERT_EQ(TqClearImageBkgnd(page.get(), nullptr), TQ_OK);
  ExpectOutsideUnchanged(*page, before, "clear in place");
  // In place, the same text pixel keeps its value.
  EXPECT_EQ(Pixel(*page, 100, 91)[1], 30);
}

TEST_F(ImageOps, OtsuSplitsByThresholdAndCountsColourfulPixelsWhite) {
  Image colour = MakeImage(4, 1, TQ_IMAGE_COLOR);
  // Grey 20 and 30 fall below the threshold and 200 above it; the red pixel is counted white for
  // its colour.
  const uint8_t bgr[12] = {20, 20, 20, 30, 30, 30, 200, 200, 200, 0, 0, 200};  // dark, dark, light, red
  std::memcpy(tq::PictureRow(*colour, 0), bgr, 12);
  ASSERT_EQ(tq::OtsuBinarizeImage(colour.get()), TQ_OK);
  EXPECT_EQ(Pixels(*colour), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}));
  EXPECT_EQ(tq::OtsuBinarizeImage(nullptr), TQ_E_BAD_ARGUMENT);
}

TEST_F(ImageOps, DenoisingSmoothsWithinTheRoiAlone) {
  Image image = MakeImage(9, 9, TQ_IMAGE_GRAY);
  for (int y = 0; y < 9; ++y) std::memset(tq::PictureRow(*image, y), 255, 9);
  const ImageROI roi{2, 2, 7, 7};
  ASSERT_EQ(TqSetImageROI(image.get(), &roi), TQ_OK);
  // A black 5 × 5 ROI inside a white 9 × 9 frame, with one centre pixel of 160.
  for (int y = 2; y < 7; ++y) std::memset(tq::PictureRow(*image, y) + 2, 0, 5);
  tq::PictureRow(*image, 4)[4] = 160;
  const std::vector<uint8_t> before = Pixels(*image);
  ASSERT_EQ(TqDenoisingImage(image.get(), nullptr), TQ_OK);
  ExpectOutsideUnchanged(*image, before, "denoise");
  EXPECT_EQ(Pixel(*image, 4, 4)[0], 40);  // 160 x 4/16
  // The centre takes 4/16 of itself, its edge neighbours 2/16 (20) and diagonals 1/16 (10), as a
  // 1-2-1 by 1-2-1 kernel over 16 would give.
  EXPECT_EQ(Pixel(*image, 3, 4)[0], 20);
  EXPECT_EQ(Pixel(*image, 3, 3)[0], 10);
  // The ROI corner is two steps from the centre, so it stays 0; reading the white frame would have
  // raised it.
  EXPECT_EQ(Pixel(*image, 2, 2)[0], 0);   // the bright frame around the ROI is not read
}

TEST_F(ImageOps, WhiteBackgroundFloodsFromTheBorderAndRefusesPartialRois) {
  Image source = MakeImage(100, 50, TQ_IMAGE_GRAY);
  // A white ring holding a black middle; black outside it touches the edge.
  for (int y = 10; y < 40; ++y)
    for (int x = 30; x < 70; ++x) tq::PictureRow(*source, y)[x] = (y < 13 || y >= 37 || x < 33 || x >= 67) ? 255 : 0;
  // The result is padded 20 pixels on each side, 100 × 50 becoming 140 × 90, with the ROI on the
  // original picture.
  TqImage padded = nullptr;
  ASSERT_EQ(TqCreateWhiteBkgndImage(source.get(), &padded), TQ_OK);
  EXPECT_EQ(padded->width, 140);
  EXPECT_EQ(padded->height, 90);
  EXPECT_EQ(padded->roi.left, 20);
  EXPECT_EQ(padded->roi.top, 20);
  EXPECT_EQ(padded->roi.right, 120);
  EXPECT_EQ(padded->roi.bottom, 70);
  EXPECT_EQ(Pixel(*padded, 0, 0)[0], 255);
  EXPECT_EQ(Pixel(*padded, 20, 20)[0], 255);        // black picture edge, flooded
  // Padded (70, 45) is source (50, 25), inside the ring, so the flood from the border cannot reach
  // it.
  EXPECT_EQ(Pixel(*padded, 20 + 50, 20 + 25)[0], 0);  // enclosed by the ring, kept
  TqDestroyImage(padded);

  const ImageROI part{0, 0, 50, 50};
  ASSERT_EQ(TqSetImageROI(source.get(), &part), TQ_OK);
  padded = nullptr;
  // Only a whole-image ROI is accepted, and the out-handle stays null.
  EXPECT_EQ(TqCreateWhiteBkgndImage(source.get(), &padded), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(padded, nullptr);

  // A picture whose padded width would pass the 32-bit range (its pixels
  // are never read).
  uint8_t pixel = 0;
  TqImage wide = nullptr;
  // One grey row of INT32_MAX − 10 pixels wraps a single byte; adding 40 of padding would pass
  // INT32_MAX.
  ASSERT_EQ(TqCreateImageWithRawData(&pixel, INT32_MAX - 10, 1, INT32_MAX - 10, TQ_IMAGE_GRAY, &wide), TQ_OK);
  EXPECT_EQ(TqCreateWhiteBkgndImage(wide, &padded), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(padded, nullptr);
  TqDestroyImage(wide);
}

}  // namespace
