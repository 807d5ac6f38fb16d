// Document detection and straightening on synthetic desk scenes whose sheet
// corners are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/CropDeskew.h"
#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/RegionGeometry.h"
#include "Image/scene/DeskScene.h"
#include "SdkFixture.h"
#include "core/image/ImageView.h"

using namespace tq;
using namespace tq::scene;

namespace {

struct ImageDeleter {
  // Lets unique_ptr release image records through DeleteImageRecord, so records are freed even
  // when an ASSERT leaves a test early.
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

Image Render(const SceneParams& params) {
  TqImageRec* image = nullptr;
  // A failed render is recorded by EXPECT, and the returned owner then holds null.
  EXPECT_EQ(RenderSceneImage(params, 0, &image), TQ_OK);
  return Image(image);
}

SceneParams Desk(int32_t width = 1280, int32_t height = 960, int32_t type = TQ_IMAGE_COLOR) {
  SceneParams p;
  p.width = width;
  p.height = height;
  p.type = type;
  // A fixed seed makes every scene built from Desk the same on each run; the defaults are a
  // 1280x960 colour desk with no sheets.
  p.seed = 11;
  return p;
}

// Largest distance from a true corner to the nearest found corner.
double CornerError(const TqRegionPos& found, const SheetCorners& truth, int32_t roiLeft = 0, int32_t roiTop = 0) {
  double worst = 0;
  // For each true corner, takes the distance to the nearest found corner and keeps the largest.
  // Matching is by nearness rather than position, so the order of found corners does not matter.
  // roiLeft/roiTop move found points from ROI coordinates back into the whole image.
  for (const ScenePoint& t : truth) {
    double nearest = 1e9;
    for (const TqRegionPoint& p : found.points)
      nearest = std::min(nearest, std::hypot(p.x + roiLeft - t.x, p.y + roiTop - t.y));
    worst = std::max(worst, nearest);
  }
  return worst;
}

}  // namespace

TEST(AnalysisDetectionTest, SingleSheetCornersWithinTwoPixelsUpToFortyDegrees) {
  // Eleven poses from -40 to 40 degrees, both ends included.
  for (double angle : {-40.0, -33.0, -21.5, -10.0, -3.0, 0.0, 2.0, 14.0, 27.0, 36.5, 40.0}) {
    SceneParams p = Desk();
    // Gives each angle its own seed, truncating the fraction: -40 gives 110, -21.5 gives 128, 40
    // gives 190.
    p.seed = 100 + static_cast<uint32_t>(angle + 50);
    p.sheets.push_back(Sheet{560, 400, SheetPose{650, 470, angle}});
    const Image image = Render(p);
    TqRegionPos found;
    ASSERT_EQ(FindObjectRegion(image.get(), &found), TQ_OK) << angle;
    EXPECT_LE(CornerError(found, CornersOf(p.sheets[0])), 2.0) << "angle " << angle;
  }
}

TEST(AnalysisDetectionTest, GreySceneAndRoiCoordinates) {
  SceneParams p = Desk(1024, 768, TQ_IMAGE_GRAY);
  p.sheets.push_back(Sheet{420, 300, SheetPose{560, 400, -17}});
  const Image image = Render(p);
  // FindObjectRegion answers in coordinates relative to this ROI, so CornerError is given its left
  // and top offsets.
  const ImageROI roi{100, 60, 1000, 740};
  ASSERT_EQ(ApplyImageROI(&roi, image.get()), TQ_OK);
  TqRegionPos found;
  ASSERT_EQ(FindObjectRegion(image.get(), &found), TQ_OK);
  EXPECT_LE(CornerError(found, CornersOf(p.sheets[0]), roi.left, roi.top), 2.0);
}

TEST(AnalysisDetectionTest, SeveralSheetsEachFoundWithinTwoPixels) {
  SceneParams p = Desk();
  p.sheets = {Sheet{300, 400, SheetPose{250, 330, 15}}, Sheet{380, 250, SheetPose{820, 250, -30}},
              Sheet{400, 280, SheetPose{780, 700, 38}}, Sheet{260, 180, SheetPose{260, 790, -40}}};
  const Image image = Render(p);
  TqRegionPos found[TQ_MAX_REGIONS];
  int32_t count = -1;
  ASSERT_EQ(FindMultiObjectRegions(image.get(), found, TQ_MAX_REGIONS, &count), TQ_OK);
  // Exactly four regions must come back. Each sheet is then matched to whichever region fits it
  // best, so the order of the output is free.
  ASSERT_EQ(count, 4);
  for (const Sheet& sheet : p.sheets) {
    double best = 1e9;
    for (int32_t i = 0; i < count; ++i) best = std::min(best, CornerError(found[i], CornersOf(sheet)));
    EXPECT_LE(best, 2.0) << sheet.pose.centreX;
  }
}

TEST(AnalysisDetectionTest, NothingFoundOnAnEvenDeskOrBesideASmallCard) {
  // Black and white by one global threshold: an evenly lit, plain desk has
  // nothing but specks on the bright side, which the opening removes.
  SceneParams empty = Desk(640, 480);
  empty.lightFalloff = 0;
  empty.deskTexture = 0;
  SceneParams small = empty;
  // A 50x50 card on the plain desk stands in for something too small to count as a document.
  small.sheets.push_back(Sheet{50, 50, SheetPose{320, 240, 10}, 232, false});
  for (const SceneParams& p : {empty, small}) {
    const Image image = Render(p);
    TqRegionPos found;
    // The two entry points report nothing differently: the single search fails with
    // TQ_E_NOT_FOUND, while the multi search succeeds with a count of 0.
    EXPECT_EQ(FindObjectRegion(image.get(), &found), TQ_E_NOT_FOUND);
    TqRegionPos many[TQ_MAX_REGIONS];
    int32_t count = -1;
    EXPECT_EQ(FindMultiObjectRegions(image.get(), many, TQ_MAX_REGIONS, &count), TQ_OK);
    EXPECT_EQ(count, 0);
  }
}

TEST(AnalysisDetectionTest, NeverMoreThanSixtyFourRegionsNorMoreThanTheCapacity) {
  SceneParams p = Desk(2000, 1400);
  p.noiseSigma = 1;
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 10; ++column)
      p.sheets.push_back(Sheet{140, 140, SheetPose{150.0 + 190 * column, 130.0 + 190 * row, 0}, 232, false});
  const Image image = Render(p);

  // Guard room after the array show whether anything was written past it.
  TqRegionPos room[TQ_MAX_REGIONS + 8];
  // Fills every byte with 0x5a, so any write into the guard entries shows as a changed byte.
  std::memset(room, 0x5a, sizeof room);
  int32_t count = -1;
  // Asks for a capacity of 1000 into room for only TQ_MAX_REGIONS+8 entries, so the count and the
  // guard bytes show that output stops at TQ_MAX_REGIONS whatever capacity is passed.
  ASSERT_EQ(FindMultiObjectRegions(image.get(), room, 1000, &count), TQ_OK);
  EXPECT_EQ(count, TQ_MAX_REGIONS);
  const auto* guard = reinterpret_cast<const uint8_t*>(room + TQ_MAX_REGIONS);
  for (size_t i = 0; i < 8 * sizeof(TqRegionPos); ++i) ASSERT_EQ(guard[i], 0x5a);

  std::memset(room, 0x5a, sizeof room);
  // With a capacity of 5 the count is 5 and the first byte of the sixth entry keeps its fill.
  ASSERT_EQ(FindMultiObjectRegions(image.get(), room, 5, &count), TQ_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(room + 5)[0], 0x5a);
}

// Upright white sheets on a black desk: the corners are the sheets' corner
// pixels exactly, in top-down rows, for the main and for several documents.
TEST(AnalysisDetectionTest, SheetsOnABlackDeskGiveTheirExactCornerPixels) {
  // Turns a quadrilateral into a set of points, so the comparison ignores corner order.
  auto corners = [](const TqRegionPos& quad) {
    std::set<std::pair<int, int>> set;
    for (const TqRegionPoint& p : quad.points) set.insert({p.x, p.y});
    return set;
  };
  auto box = [](int left, int top, int right, int bottom) {  // inclusive pixel corners
    return std::set<std::pair<int, int>>{{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  };
  cv::Mat desk = cv::Mat::zeros(480, 640, CV_8U);
  // Rect(220, 90, 200, 300) covers columns 220..419 and rows 90..389, which gives box(220, 90,
  // 419, 389).
  desk(cv::Rect(220, 90, 200, 300)) = 255;  // centred 200 x 300
  Image image(nullptr);
  {
    TqImageRec* raw = nullptr;
    ASSERT_EQ(CreateImageRecord(640, 480, TQ_IMAGE_GRAY, 96, 96, &raw), TQ_OK);
    image.reset(raw);
    // Flipped about the horizontal axis on the way into the record, and found corners come back in
    // the cv::Mat's top-down rows.
    cv::flip(desk, MemoryMat(*image), 0);
  }
  TqRegionPos found;
  ASSERT_EQ(FindObjectRegion(image.get(), &found), TQ_OK);
  EXPECT_EQ(corners(found), box(220, 90, 419, 389));

  // A second sheet low on the left; each comes back on its own.
  desk(cv::Rect(20, 400, 150, 60)) = 255;
  // Rect(20, 400, 150, 60) adds columns 20..169 and rows 400..459.
  cv::flip(desk, MemoryMat(*image), 0);
  TqRegionPos many[TQ_MAX_REGIONS];
  int32_t count = 0;
  ASSERT_EQ(FindMultiObjectRegions(image.get(), many, TQ_MAX_REGIONS, &count), TQ_OK);
  ASSERT_EQ(count, 2);
  const std::set<std::set<std::pair<int, int>>> both{corners(many[0]), corners(many[1])};
  EXPECT_EQ(both, (std::set<std::set<std::pair<int, int>>>{box(220, 90, 419, 389), box(20, 400, 169, 459)}));

  // Too small a sheet (area under 6000) is nothing.
  desk.setTo(0);
  // This sheet covers 2500 pixels.
  desk(cv::Rect(295, 215, 50, 50)) = 255;
  cv::flip(desk, MemoryMat(*image), 0);
  EXPECT_EQ(FindObjectRegion(image.get(), &found), TQ_E_NOT_FOUND);
}

// A quadrilateral reaching above the ROI is cut at the ROI's top edge: the
// part outside comes out black, the rest lands unchanged (no turn) where the
// centring puts it. Coordinates are relative to the ROI.
TEST(AnalysisDetectionTest, CutOutOfAQuadrilateralPartlyAboveTheRoi) {
  TqImageRec* raw = nullptr;
  ASSERT_EQ(CreateImageRecord(200, 100, TQ_IMAGE_GRAY, 96, 96, &raw), TQ_OK);
  const Image source(raw);
  cv::Mat picture(100, 200, CV_8U);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) picture.at<uint8_t>(y, x) = static_cast<uint8_t>(1 + (x + 3 * y) % 250);
  cv::flip(picture, MemoryMat(*source), 0);
  const ImageROI roi{20, 5, 180, 95};
  ASSERT_EQ(ApplyImageROI(&roi, source.get()), TQ_OK);
  ASSERT_EQ(CreateImageRecord(50, 50, TQ_IMAGE_GRAY, 96, 96, &raw), TQ_OK);
  const Image cut(raw);

  // The quad is 50x50, the size of the target, and its top 20 rows lie above the ROI.
  const TqRegionPos quad{{{10, -20}, {60, -20}, {60, 30}, {10, 30}}};  // 20 rows above the ROI
  ASSERT_EQ(CropDeskewRegion(source.get(), cut.get(), &quad), TQ_OK);
  cv::Mat result;
  cv::flip(MemoryMat(*cut), result, 0);
  EXPECT_EQ(cv::countNonZero(result(cv::Rect(0, 0, 50, 20))), 0);
  // Expects picture rows 5..34 and columns 30..79, matched exactly (an infinity norm of 0).
  const cv::Mat expected = picture(cv::Rect(roi.left + 10, roi.top, 50, 30));
  EXPECT_EQ(cv::norm(result(cv::Rect(0, 20, 50, 30)), expected, cv::NORM_INF), 0);
}

// After cutting out and straightening, the frame drawn inside the sheet runs
// along the rows and columns of the cut-out.
TEST(AnalysisDetectionTest, DeskewedCutOutHasAxisParallelEdges) {
  for (double angle : {-38.0, -12.0, 7.0, 31.0}) {
    SceneParams p = Desk();
    Sheet sheet{600, 420, SheetPose{640, 480, angle}};
    // Text is off and the sheet carries a frame 30 pixels inside its edge, so the first dark pixel
    // found walking outwards is the frame's inner edge.
    sheet.text = false;
    sheet.frame = true;
    sheet.frameInset = 30;
    p.sheets.push_back(sheet);
    const Image image = Render(p);
    TqRegionPos found;
    ASSERT_EQ(FindObjectRegion(image.get(), &found), TQ_OK);
    TqRegionInfo info;
    ASSERT_EQ(ComputeRegionInfo(&found, &info), TQ_OK);
    EXPECT_NEAR(info.angle, angle, 0.5);
    EXPECT_NEAR(info.width, 600, 4);
    EXPECT_NEAR(info.height, 420, 4);
    TqImageRec* cut = nullptr;
    // The cut-out takes the measured width and height.
    ASSERT_EQ(CreateImageRecord(info.width, info.height, TQ_IMAGE_COLOR, 96, 96, &cut), TQ_OK);
    const Image cutOwner(cut);
    ASSERT_EQ(CropDeskewRegion(image.get(), cut, &found), TQ_OK);

    // From the middle of the page outwards, the first dark pixel of each
    // column (row) is the frame's inner edge.
    cv::Mat picture;
    cv::flip(MemoryMat(*cut), picture, 0);
    // Flipped back to top-first rows and turned grey before the dark test.
    cv::cvtColor(picture, picture, cv::COLOR_BGR2GRAY);
    // Walks from a start point by step until the picture ends, and returns x for horizontal steps
    // or y for vertical steps at the first pixel under 128, or -1 if none is found.
    auto firstDark = [&](cv::Point from, cv::Point step) {
      for (cv::Point q = from; q.x >= 0 && q.y >= 0 && q.x < picture.cols && q.y < picture.rows; q += step)
        if (picture.at<uint8_t>(q) < 128) return step.x ? q.x : q.y;
      return -1;
    };
    // Min and max start at sentinels so the first sample sets both.
    int top[2] = {1 << 30, -1}, left[2] = {1 << 30, -1};
    // Only the middle three fifths of each side are scanned, away from the corners.
    for (int x = picture.cols / 5; x < picture.cols * 4 / 5; ++x) {
      const int y = firstDark({x, picture.rows / 2}, {0, -1});
      top[0] = std::min(top[0], y), top[1] = std::max(top[1], y);
    }
    for (int y = picture.rows / 5; y < picture.rows * 4 / 5; ++y) {
      const int x = firstDark({picture.cols / 2, y}, {-1, 0});
      left[0] = std::min(left[0], x), left[1] = std::max(left[1], x);
    }
    // A spread of at most 2 pixels means the edge runs along a row or column.
    EXPECT_LE(top[1] - top[0], 2) << angle;
    EXPECT_LE(left[1] - left[0], 2) << angle;
    // The edge must lie near 30 + 3 from the border, within 4 pixels.
    EXPECT_NEAR(top[0], 30 + 3, 4) << angle;
    EXPECT_NEAR(left[0], 30 + 3, 4) << angle;
  }
}

TEST(AnalysisDetectionTest, CutOutRefusals) {
  // A 200x100 colour scene serves as the source.
  SceneParams p = Desk(200, 100);
  const Image image = Render(p);
  TqImageRec* grey = nullptr;
  ASSERT_EQ(CreateImageRecord(50, 50, TQ_IMAGE_GRAY, 96, 96, &grey), TQ_OK);
  const Image greyOwner(grey);
  const TqRegionPos inside{{{10, 10}, {60, 10}, {60, 60}, {10, 60}}};
  // This quad lies wholly beyond the 200-pixel width.
  const TqRegionPos outside{{{300, 10}, {360, 10}, {360, 60}, {300, 60}}};
  EXPECT_EQ(CropDeskewRegion(image.get(), grey, &inside), TQ_E_BAD_ARGUMENT);         // types differ
  EXPECT_EQ(CropDeskewRegion(image.get(), image.get(), &inside), TQ_E_BAD_ARGUMENT);  // same image
  TqImageRec* colour = nullptr;
  ASSERT_EQ(CreateImageRecord(50, 50, TQ_IMAGE_COLOR, 96, 96, &colour), TQ_OK);
  const Image colourOwner(colour);
  EXPECT_EQ(CropDeskewRegion(image.get(), colour, &outside), TQ_E_BAD_ARGUMENT);
  // The same in-image quad on a target of matching type is accepted.
  EXPECT_EQ(CropDeskewRegion(image.get(), colour, &inside), TQ_OK);
}

using AnalysisDetectionExportTest = SdkTest;

TEST_F(AnalysisDetectionExportTest, ExportsReportNothingFoundAndNullArguments) {
  SceneParams p = Desk(320, 240);
  // A plain desk without light falloff or texture, as in the nothing-found test.
  p.lightFalloff = 0;
  p.deskTexture = 0;
  const Image image = Render(p);
  TqRegionPos region, regions[TQ_MAX_REGIONS];
  int32_t count = -1;
  EXPECT_EQ(TqGetImageObjectRegionPos(image.get(), &region), TQ_E_NOT_FOUND);
  // The multi-region export takes no capacity argument and, like the internal call, reports
  // nothing found as TQ_OK with a count of 0.
  EXPECT_EQ(TqGetImageMultiObjectRegionPos(image.get(), regions, &count), TQ_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(TqGetImageObjectRegionPos(nullptr, &region), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageObjectRegionPos(image.get(), nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageMultiObjectRegionPos(image.get(), regions, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSplitImageRegion(image.get(), nullptr, &region), TQ_E_BAD_ARGUMENT);
}
