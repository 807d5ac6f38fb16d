// Images taken out of the viewer: copies, corner marks and the capture with
// its ROI, detected documents, flash and shutter sound.
#include <cstring>

#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/RegionGeometry.h"
#include "Image/scene/DeskScene.h"
#include "ViewerFixture.h"
#include "display/viewer/ShutterSound.h"
#include "display/viewer/ViewerPainter.h"

namespace {

using namespace viewertest;

// Stands in for the shutter player and keeps each wave it is given instead of playing it.
class RecordingPlayer : public tq::display::SoundPlayer {
 public:
  void PlayAsync(const QByteArray& wave) override { sounds.push_back(wave); }
  std::vector<QByteArray> sounds;
};

class ViewerCaptureTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // Installed before each test so that a capture with the sound flag lands in sounds. TearDown
    // removes it before the base teardown.
    tq::display::SetShutterPlayer(&player_);
  }
  void TearDown() override {
    // Destroys whatever the Ex capture filled in; unfilled slots stay null.
    for (TqImage image : images_)
      if (image) TqDestroyImage(image);
    tq::display::SetShutterPlayer(nullptr);
    ViewerTest::TearDown();
  }

  void SetOverlays(std::vector<TqRegionPos> regions) {
    // overlays is written under overlayLock, the same lock that guards flashOn and displayFrame in
    // the checks below.
    std::lock_guard lock(Record().overlayLock);
    Record().overlays = std::move(regions);
  }
  // The ROI is set in ten-thousandths of the frame under frameLock before the frame is shown, so
  // the shown frame is cut with it.
  void SetRoi(RoiRatio ratio, const TqImageRec& frame) {
    {
      std::lock_guard lock(Record().frameLock);
      Record().roiSet = 1;
      Record().roiRatio = ratio;
    }
    Show(frame);
  }

  RecordingPlayer player_;
  // One slot for each region a capture can return. count_ starts at -1 so that a count the capture
  // never wrote stays visible.
  TqImage images_[TQ_MAX_REGIONS] = {};
  int32_t count_ = -1;
};

TqRegionPos Quad(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
  return TqRegionPos{{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
}

// Without a frame, all three captures give not-ready, leave their outputs untouched, play no sound
// and turn no flash on.
TEST_F(ViewerCaptureTest, NoFrameGives17WithoutFlashOrSound) {
  TqImage image = nullptr;
  EXPECT_EQ(TqCreatePureImageFromViewer(viewer_, &image), TQ_E_NOT_READY);
  EXPECT_EQ(TqCreateImageFromViewer(viewer_, &image), TQ_E_NOT_READY);
  EXPECT_EQ(TqCreateImageFromViewerEx(viewer_, 3, images_, &count_), TQ_E_NOT_READY);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(count_, -1);
  EXPECT_TRUE(player_.sounds.empty());
  std::lock_guard lock(Record().overlayLock);
  EXPECT_EQ(Record().flashOn, 0);
}

TEST_F(ViewerCaptureTest, BadArgumentsGive3) {
  Image frame = SolidFrame(64, 48, 1, 2, 3);
  Show(*frame);
  // An unknown flag value, a null image array and a null count are each bad arguments. A null
  // viewer gives null-handle ahead of the null output.
  EXPECT_EQ(TqCreateImageFromViewerEx(viewer_, 4, images_, &count_), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageFromViewerEx(viewer_, 0, nullptr, &count_), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageFromViewerEx(viewer_, 0, images_, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreatePureImageFromViewer(viewer_, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageFromViewer(nullptr, nullptr), TQ_E_NULL_HANDLE);
}

TEST_F(ViewerCaptureTest, RoiCaptureIsExactlyTheRoiOfTheDisplayedFrame) {
  Image frame = imgtest::MakeCoded(200, 100, TQ_IMAGE_COLOR);
  // On the 200 x 100 frame the ratios give 50,10 .. 150,90, so the cut is 100 x 80 with its origin
  // at (50, 10).
  SetRoi(RoiRatio{2500, 1000, 7500, 9000}, *frame);
  ASSERT_EQ(TqCreateImageFromViewerEx(viewer_, 0, images_, &count_), TQ_OK);
  ASSERT_EQ(count_, 1);
  const TqImageRec& cut = *images_[0];
  ASSERT_EQ(cut.width, 100);
  ASSERT_EQ(cut.height, 80);
  for (int y : {0, 40, 79})
    for (int x : {0, 50, 99}) EXPECT_EQ(0, std::memcmp(imgtest::Pixel(cut, x, y), imgtest::Pixel(*frame, x + 50, y + 10), 3));
  // The displayed frame keeps its whole ROI for the next reader.
  std::lock_guard lock(Record().overlayLock);
  // The capture works on its own cut: the displayed frame's ROI still reaches right edge 200.
  EXPECT_EQ(Record().displayFrame->roi.right, 200);
}

TEST_F(ViewerCaptureTest, DetectedDocumentsGiveOneStraightenedImagePerRegionInOrder) {
  tq::scene::SceneParams scene;
  scene.seed = 5;
  scene.sheets = {tq::scene::Sheet{300, 400, {280, 330, 15}}, tq::scene::Sheet{380, 250, {850, 260, -30}},
                  tq::scene::Sheet{400, 280, {800, 700, 20}}};
  TqImageRec* rendered = nullptr;
  ASSERT_EQ(tq::scene::RenderSceneImage(scene, 0, &rendered), TQ_OK);
  Image frame(rendered);
  TqRegionPos found[TQ_MAX_REGIONS];
  int32_t n = 0;
  ASSERT_EQ(tq::FindMultiObjectRegions(frame.get(), found, TQ_MAX_REGIONS, &n), TQ_OK);
  ASSERT_EQ(n, 3);
  Show(*frame);
  // The overlay list as a worker leaves it, with a degenerate region between.
  std::vector<TqRegionPos> regions{found[2], Quad(5, 5, 5, 5, 5, 5, 5, 5), found[0], found[1]};
  SetOverlays(regions);
  ASSERT_EQ(TqCreateImageFromViewerEx(viewer_, TQ_VIEWER_CAPTURE_FLASH | TQ_VIEWER_CAPTURE_SOUND, images_, &count_),
            TQ_OK);
  ASSERT_EQ(count_, 3);
  const TqRegionPos* order[] = {&found[2], &found[0], &found[1]};
  for (int i = 0; i < 3; ++i) {
    TqRegionInfo info{};
    ASSERT_EQ(tq::ComputeRegionInfo(order[i], &info), TQ_OK);
    EXPECT_EQ(images_[i]->width, info.width);
    EXPECT_EQ(images_[i]->height, info.height);
    // Straightened paper: each cut-out is mostly bright paper, not desk.
    double sum = 0;
    for (int y = 0; y < info.height; ++y)
      for (int x = 0; x < info.width; ++x) sum += imgtest::Pixel(*images_[i], x, y)[1];
    // The average of byte 1 over the straightened cut must exceed 150.
    EXPECT_GT(sum / (info.width * info.height), 150) << i;
  }
  EXPECT_EQ(images_[3], nullptr);
  ASSERT_EQ(player_.sounds.size(), 1u);
  // One capture plays exactly one sound, a wave starting with the RIFF tag.
  EXPECT_EQ(player_.sounds[0].left(4), QByteArray("RIFF"));
  {
    std::lock_guard lock(Record().overlayLock);
    // The flash is on right after the capture and goes off later, once the window thread has been
    // pumped.
    EXPECT_EQ(Record().flashOn, 1);
  }
  ASSERT_TRUE(tqtest::PumpUntil([this] {
    std::lock_guard lock(Record().overlayLock);
    return Record().flashOn == 0;
  }));
}

TEST_F(ViewerCaptureTest, RegionsAreTakenRelativeToTheRoi) {
  Image frame = SolidFrame(400, 300, 30, 30, 30);
  for (int y = 100; y < 200; ++y)
    for (int x = 150; x < 250; ++x) std::memset(tq::PictureRow(*frame, y) + 3 * x, 220, 3);
  // Ratios of 2500..7500 on a 400 x 300 frame give 100,75 .. 300,225. The bright square at
  // 150..249, 100..199 lies inside it.
  SetRoi(RoiRatio{2500, 2500, 7500, 7500}, *frame);  // 100,75 .. 300,225
  // The quad outlines exactly the bright square in frame pixels. Every sampled pixel of the cut
  // must read 220, well clear of its 30 border.
  SetOverlays({Quad(150, 100, 249, 100, 249, 199, 150, 199)});
  ASSERT_EQ(TqCreateImageFromViewerEx(viewer_, 0, images_, &count_), TQ_OK);
  ASSERT_EQ(count_, 1);
  ASSERT_GE(images_[0]->width, 99);
  ASSERT_GE(images_[0]->height, 99);
  for (int y : {2, 50, 96})
    for (int x : {2, 50, 96}) EXPECT_EQ(imgtest::Pixel(*images_[0], x, y)[0], 220) << x << "," << y;
}

TEST_F(ViewerCaptureTest, OnlyDegenerateRegionsGiveCountZero) {
  Image frame = SolidFrame(100, 100, 9, 9, 9);
  Show(*frame);
  // One quad has all four corners equal and the other is flat (height zero). Neither yields an
  // image, so the count is 0 and slot 0 stays null.
  SetOverlays({Quad(10, 10, 10, 10, 10, 10, 10, 10), Quad(0, 0, 50, 0, 50, 0, 0, 0)});
  ASSERT_EQ(TqCreateImageFromViewerEx(viewer_, 0, images_, &count_), TQ_OK);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(images_[0], nullptr);
}

TEST_F(ViewerCaptureTest, MarkedCopyDrawsCornersOfProperRegionsOnly) {
  Image frame = SolidFrame(300, 200, 0, 0, 0);
  Show(*frame);
  TqImage plain = nullptr;
  ASSERT_EQ(TqCreateImageFromViewer(viewer_, &plain), TQ_OK);  // no overlays: a plain copy
  EXPECT_EQ(imgtest::Pixel(*plain, 100, 50)[1], 0);
  TqDestroyImage(plain);

  // A proper 100 x 100 square, and a quad whose first two corners coincide, which gets no marks.
  SetOverlays({Quad(100, 50, 200, 50, 200, 150, 100, 150), Quad(20, 20, 20, 20, 60, 60, 20, 60)});
  TqImage marked = nullptr;
  ASSERT_EQ(TqCreateImageFromViewer(viewer_, &marked), TQ_OK);
  const auto green = [&](int x, int y) { return imgtest::Pixel(*marked, x, y)[1]; };
  EXPECT_GT(green(100, 50), 200);   // a corner
  EXPECT_GT(green(110, 50), 200);   // along its arm
  // Marks are arms of about 20 pixels from each corner: (110, 50) is on the arm and (130, 50) is
  // past it.
  EXPECT_LT(green(130, 50), 10);    // past the 20-pixel arm
  EXPECT_LT(green(20, 20), 10);     // the region with equal corners: no marks
  EXPECT_LT(green(60, 60), 10);
  EXPECT_EQ(imgtest::Pixel(*marked, 110, 50)[0], 0);  // pure green
  TqDestroyImage(marked);
  TqImage pure = nullptr;
  // The pure copy never carries marks, even with overlays set.
  ASSERT_EQ(TqCreatePureImageFromViewer(viewer_, &pure), TQ_OK);
  EXPECT_EQ(imgtest::Pixel(*pure, 100, 50)[1], 0);
  TqDestroyImage(pure);
}

}  // namespace
