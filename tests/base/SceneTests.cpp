// The synthetic desk scene: exact corners, repeatable pictures, rows stored
// bottom-up, and a page that rests and moves over time.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/core.hpp>

#include "Image/scene/DeskScene.h"
#include "Image/scene/PageMotion.h"
#include "core/image/ImageView.h"

using namespace tq;
using namespace tq::scene;

namespace {

SceneParams OneSheet(double angle, int32_t type = TQ_IMAGE_COLOR) {
  SceneParams p;
  p.width = 640;
  p.height = 480;
  p.type = type;
  p.seed = 7;
  p.sheets.push_back(Sheet{300, 200, SheetPose{320, 240, angle}});
  return p;
}

double Distance(const ScenePoint& a, const ScenePoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

TEST(SceneTest, CornersFollowSizeAndTurn) {
  Sheet sheet{300, 200, SheetPose{320, 240, 30}};
  const SheetCorners c = CornersOf(sheet);
  EXPECT_NEAR(Distance(c[0], c[1]), 300, 1e-9);
  EXPECT_NEAR(Distance(c[1], c[2]), 200, 1e-9);
  EXPECT_NEAR((c[0].x + c[2].x) / 2, 320, 1e-9);
  EXPECT_NEAR((c[0].y + c[2].y) / 2, 240, 1e-9);
  // A positive turn makes the top edge descend to the right on the screen.
  EXPECT_NEAR(std::atan2(c[1].y - c[0].y, c[1].x - c[0].x) * 180 / CV_PI, 30, 1e-9);
}

TEST(SceneTest, SameParametersGiveTheSamePictureAndFramesDifferOnlyByNoise) {
  cv::Mat a, b, c;
  RenderScene(OneSheet(12), 0, a);
  RenderScene(OneSheet(12), 0, b);
  RenderScene(OneSheet(12), 1, c);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0);
  EXPECT_GT(cv::norm(a, c, cv::NORM_INF), 0);
  EXPECT_LT(cv::norm(a, c, cv::NORM_L1) / double(a.total() * a.channels()), 5.0);
}

TEST(SceneTest, SheetIsBrighterThanDeskInBothTypes) {
  for (int32_t type : {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY}) {
    SceneParams p = OneSheet(0, type);
    p.sheets[0].text = false;
    cv::Mat picture;
    RenderScene(p, 0, picture);
    ASSERT_EQ(picture.channels(), type == TQ_IMAGE_COLOR ? 3 : 1);
    const double paper = cv::mean(picture(cv::Rect(250, 190, 140, 100)))[0];
    const double desk = cv::mean(picture(cv::Rect(10, 10, 80, 80)))[0];
    EXPECT_GT(paper, 180) << type;
    EXPECT_LT(desk, 90) << type;
  }
}

TEST(SceneTest, ImageRecordHoldsThePictureBottomUpWithItsResolution) {
  SceneParams p = OneSheet(0);
  p.dpi = 200;
  p.sheets[0].pose.centreY = 120;  // in the upper half of the picture
  TqImageRec* image = nullptr;
  ASSERT_EQ(RenderSceneImage(p, 0, &image), TQ_OK);
  cv::Mat picture;
  RenderScene(p, 0, picture);
  for (int y : {0, 120, 479}) {
    const cv::Mat row(1, p.width, CV_8UC3, PictureRow(*image, y));
    EXPECT_EQ(cv::norm(row, picture.row(y), cv::NORM_INF), 0) << y;
  }
  EXPECT_EQ(image->xDpi, 200);
  EXPECT_EQ(image->yDpi, 200);
  DeleteImageRecord(image);

  p.type = 3;
  EXPECT_EQ(RenderSceneImage(p, 0, &image), TQ_E_BAD_ARGUMENT);
}

TEST(SceneTest, PageRestsThenMovesSmoothlyToTheNextRestingPlace) {
  const SheetPose start{320, 240, 5};
  MotionParams m;
  m.restMs = 1000;
  m.moveMs = 500;
  const PageMotion motion(start, m, 640, 480, 3);
  const SheetPose atRest = motion.PoseAt(999);
  EXPECT_EQ(atRest.centreX, start.centreX);
  EXPECT_EQ(atRest.angleDeg, start.angleDeg);
  EXPECT_FALSE(motion.MovingAt(999));
  EXPECT_TRUE(motion.MovingAt(1200));

  const SheetPose next = motion.PoseAt(1500);  // the next rest begins
  EXPECT_FALSE(motion.MovingAt(1500));
  EXPECT_GT(std::hypot(next.centreX - start.centreX, next.centreY - start.centreY) + std::fabs(next.angleDeg - 5), 0);
  EXPECT_LE(std::fabs(next.centreX - start.centreX), 64 + 1e-9);
  EXPECT_LE(std::fabs(next.angleDeg - start.angleDeg), m.maxTurnDeg + 1e-9);
  // Just before the rest the page is almost there: no jump.
  const SheetPose almost = motion.PoseAt(1499);
  EXPECT_NEAR(almost.centreX, next.centreX, 0.5);
  EXPECT_NEAR(almost.angleDeg, next.angleDeg, 0.1);
  // The same moment always gives the same pose.
  EXPECT_EQ(PageMotion(start, m, 640, 480, 3).PoseAt(5200).centreX, motion.PoseAt(5200).centreX);
}
