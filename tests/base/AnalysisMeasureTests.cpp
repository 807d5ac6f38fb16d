// Difference, sharpness, noise and frame-deviation measures.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "Image/analysis/FrameDeviation.h"
#include "Image/analysis/PictureMeasures.h"
#include "Image/scene/DeskScene.h"
#include "SdkFixture.h"
#include "core/image/ImageView.h"

using namespace tq;

namespace {

struct ImageDeleter {
  void operator()(TqImageRec* image) const { DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

// A new image holding `picture` (top row first, CV_8UC1 or CV_8UC3).
Image FromPicture(const cv::Mat& picture) {
  TqImageRec* image = nullptr;
  // The record type follows the channel count, 3 for colour and anything else grey, and the rows
  // are flipped into the record's memory.
  EXPECT_EQ(CreateImageRecord(picture.cols, picture.rows, picture.channels() == 3 ? TQ_IMAGE_COLOR : TQ_IMAGE_GRAY,
                              96, 96, &image),
            TQ_OK);
  cv::flip(picture, MemoryMat(*image), 0);
  return Image(image);
}

double Diversity(const cv::Mat& a, const cv::Mat& b) {
  const Image first = FromPicture(a), second = FromPicture(b);
  // Starts at -1, so a call that writes nothing leaves a value no real diversity gives.
  double d = -1;
  EXPECT_EQ(CompareImageDiversity(first.get(), second.get(), &d), TQ_OK);
  return d;
}

// Black picture whose left half is white.
cv::Mat HalfWhite(int width = 100, int height = 100) {
  cv::Mat m = cv::Mat::zeros(height, width, CV_8U);
  m(cv::Rect(0, 0, width / 2, height)) = 255;
  return m;
}

cv::Mat FramePicture(double angle, cv::Point2f centre) {
  cv::Mat m(480, 640, CV_8U, cv::Scalar(30));
  // A grey 30 picture holding a 260x180 outline, 3 pixels wide in grey 230 with antialiasing,
  // centred on `centre` and turned by `angle`.
  const cv::RotatedRect frame(centre, cv::Size2f(260, 180), float(-angle));  // negative: counter-clockwise on screen
  cv::Point2f corners[4];
  frame.points(corners);
  for (int i = 0; i < 4; ++i) cv::line(m, corners[i], corners[(i + 1) % 4], cv::Scalar(230), 3, cv::LINE_AA);
  return m;
}

}  // namespace

TEST(AnalysisMeasureTest, DiversityOfIdenticalPartlyAndWhollyChangedPictures) {
  const cv::Mat a = HalfWhite();
  // Identical content reads exactly 0.
  EXPECT_EQ(Diversity(a, a.clone()), 0);

  cv::Mat hundredth = a.clone();  // a 10 x 10 block: 1 % of the pixels, kept by the opening
  hundredth(cv::Rect(70, 40, 10, 10)) = 255;
  // The block lies in the black half: 100 of 10000 pixels change, and that reads 20.
  EXPECT_NEAR(Diversity(a, hundredth), 20, 1e-9);

  // Every pixel differs: a plain PSNR reads 0 here, like identical pictures.
  // A complete change must read as a change (above the half decibel that
  // move tracking takes as "unchanged").
  cv::Mat inverse;
  cv::bitwise_not(a, inverse);
  const double complete = Diversity(a, inverse);
  EXPECT_GE(complete, kLeastDiversityOfDifferentPictures);
  EXPECT_GT(complete, 0.5);
  // The first ten columns of the inverse are set back to white, matching a there, so 1000 of the
  // 10000 pixels agree.
  cv::Mat mostly = inverse.clone();  // 90 % differ
  mostly(cv::Rect(0, 0, 10, 100)) = 255;
  EXPECT_GE(Diversity(a, mostly), kLeastDiversityOfDifferentPictures);
}

TEST(AnalysisMeasureTest, DiversityWorksOnColourAndLargePicturesAndChecksShapes) {
  scene::SceneParams p;
  p.width = 1600;
  p.height = 1000;
  p.sheets.push_back(scene::Sheet{600, 400, scene::SheetPose{700, 500, 10}});
  cv::Mat still, moved;
  scene::RenderScene(p, 0, still);
  // The sheet moves 150 pixels to the right between the two renders.
  p.sheets[0].pose.centreX += 150;
  scene::RenderScene(p, 1, moved);
  const double same = Diversity(still, still.clone());
  const double change = Diversity(still, moved);
  EXPECT_EQ(same, 0);
  EXPECT_GT(change, 0.5);
  // A moved sheet must read as changed, but no higher than 20.
  EXPECT_LE(change, 20);

  const Image a = FromPicture(still), grey = FromPicture(HalfWhite(1600, 1000)), small = FromPicture(HalfWhite());
  double d;
  EXPECT_EQ(CompareImageDiversity(a.get(), grey.get(), &d), TQ_E_BAD_ARGUMENT);   // types differ
  EXPECT_EQ(CompareImageDiversity(grey.get(), small.get(), &d), TQ_E_BAD_ARGUMENT);  // sizes differ
  EXPECT_EQ(CompareImageDiversity(a.get(), a.get(), &d), TQ_E_BAD_ARGUMENT);      // same image
}

TEST(AnalysisMeasureTest, ClarityAndNoiseOfUniformSharpAndBlurredPictures) {
  const Image uniform = FromPicture(cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 120, 150)));
  double clarity = -1, noise = -1;
  ASSERT_EQ(MeasureImageClarity(uniform.get(), &clarity), TQ_OK);
  ASSERT_EQ(MeasureImageNoise(uniform.get(), &noise), TQ_OK);
  // A single flat colour has neither clarity nor noise: both read 0.
  EXPECT_EQ(clarity, 0);
  EXPECT_EQ(noise, 0);

  // A dark first column on a mid-grey picture: the smoothing sees copies of
  // the edge pixels beyond the edge, so columns 0 and 1 each move by 25 and
  // the mean squared change is 2 x 625 / 50.
  cv::Mat edge(20, 50, CV_8U, cv::Scalar(100));
  edge.col(0).setTo(0);
  ASSERT_EQ(MeasureImageNoise(FromPicture(edge).get(), &noise), TQ_OK);
  // The mean squared change 2 x 625 / 50 is 25, so the expected value is 10 log10(65025 / 25),
  // about 34.15.
  EXPECT_NEAR(noise, 10 * std::log10(255.0 * 255.0 / 25.0), 1e-9);

  scene::SceneParams p;
  p.width = 640;
  p.height = 480;
  p.noiseSigma = 0;
  p.sheets.push_back(scene::Sheet{400, 300, scene::SheetPose{320, 240, 5}});
  cv::Mat sharp, blurred, noisy;
  scene::RenderScene(p, 0, sharp);
  // The same scene without noise, blurred with a 9x9 kernel of sigma 3, must lose more than a
  // third of its clarity; the sharp clarity stays within 127.5, half of 255.
  cv::GaussianBlur(sharp, blurred, cv::Size(9, 9), 3);
  // The same scene again, now with noise of sigma 12.
  p.noiseSigma = 12;
  scene::RenderScene(p, 0, noisy);
  double sharpClarity, blurredClarity, cleanNoise, noisyNoise;
  ASSERT_EQ(MeasureImageClarity(FromPicture(sharp).get(), &sharpClarity), TQ_OK);
  ASSERT_EQ(MeasureImageClarity(FromPicture(blurred).get(), &blurredClarity), TQ_OK);
  EXPECT_GT(sharpClarity, blurredClarity * 1.5);
  EXPECT_LE(sharpClarity, 127.5);
  ASSERT_EQ(MeasureImageNoise(FromPicture(sharp).get(), &cleanNoise), TQ_OK);
  ASSERT_EQ(MeasureImageNoise(FromPicture(noisy).get(), &noisyNoise), TQ_OK);
  EXPECT_GT(cleanNoise, noisyNoise);  // smoothing changes a noisy picture more
}

TEST(AnalysisMeasureTest, FrameDeviationOffsetAndAngle) {
  struct Case {
    double angle;
    cv::Point2f centre;
    double x, y;  // expected offsets: right and up
  } cases[] = {{0, {320, 240}, 0, 0}, {10, {320, 240}, 0, 0}, {0, {340, 230}, 20, 10}, {-6, {310, 250}, -10, -10}};
  for (const Case& c : cases) {
    FrameDeviation found{};
    const Image image = FromPicture(FramePicture(c.angle, c.centre));
    ASSERT_EQ(MeasureImageDeviation(image.get(), &found), TQ_OK) << c.angle;
    EXPECT_NEAR(found.xOffset, c.x, 3) << c.angle;
    EXPECT_NEAR(found.yOffset, c.y, 3) << c.angle;
    EXPECT_NEAR(found.angle, c.angle, 1.0) << c.angle;
  }
  // Prefilled, so the check can see that a failed measure leaves its output as it was.
  FrameDeviation untouched{1, 2, 3};
  const Image uniform = FromPicture(cv::Mat(480, 640, CV_8U, cv::Scalar(128)));
  EXPECT_EQ(MeasureImageDeviation(uniform.get(), &untouched), TQ_E_NOT_FOUND);
  EXPECT_EQ(untouched.xOffset, 1);
}

using AnalysisMeasureExportTest = SdkTest;

TEST_F(AnalysisMeasureExportTest, ExportsCheckArgumentsAndLeaveOutputsOnFailure) {
  const Image image = FromPicture(cv::Mat(48, 64, CV_8U, cv::Scalar(128)));
  double a = 7, b = 7, c = 7;
  // A uniform picture has no frame, so deviation reports TQ_E_NOT_FOUND and leaves the 7 in place.
  EXPECT_EQ(TqGetImageDeviation(image.get(), &a, &b, &c), TQ_E_NOT_FOUND);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(TqGetImageClarity(nullptr, &a), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageNoise(image.get(), nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageDiversity(image.get(), nullptr, &a), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageClarity(image.get(), &a), TQ_OK);
  // A uniform picture's clarity is 0, as in the measure test.
  EXPECT_EQ(a, 0);
  TqDeinitSdk();
  // After DeinitSdk the export refuses with TQ_E_NOT_INITIALISED; TqInitSdk then restores the
  // initialised state the test began with.
  EXPECT_EQ(TqGetImageClarity(image.get(), &a), TQ_E_NOT_INITIALISED);
  TqInitSdk();
}
