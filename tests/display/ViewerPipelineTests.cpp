// The frame pipeline and painting: compose order, frame and size changes,
// and the levels of the ROI shade and the capture flash on the window.
#include <cwchar>
#include <set>

#include "ViewerFixture.h"
#include "display/viewer/ViewerFrames.h"
#include "display/viewer/ViewerPainter.h"

namespace {

using viewertest::SolidFrame;

class PipelineTest : public viewertest::ViewerTest {
 protected:
  void SetRoi(const RoiRatio& ratio) {
    TqViewerRec& v = Record();
    std::lock_guard lock(v.frameLock);
    v.roiSet = 1;
    v.roiRatio = ratio;
    v.frameChanged = 1;
    tq::display::PublishViewerFrame(v);
  }
  void Repaint() {
    std::lock_guard lock(Record().overlayLock);
    tq::display::RedrawViewer(Record(), true);
  }
  // Counts displayed pixels of exactly this colour.
  int CountDisplayed(uint8_t b, uint8_t g, uint8_t r) {
    std::lock_guard lock(Record().overlayLock);
    const TqImageRec& frame = *Record().displayFrame;
    int count = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = imgtest::Pixel(frame, x, y);
        count += p[0] == b && p[1] == g && p[2] == r;
      }
    return count;
  }
  TqWatermark AddMarks() {
    TqFontInfo info{};
    info.height = -40;
    std::wcscpy(info.faceName, L"DejaVu Sans");
    EXPECT_EQ(TqCreateFont(&info, &font_), TQ_OK);
    WatermarkInfo text{};
    text.type = TQ_WATERMARK_TEXT;
    text.mask = 0x7f;
    std::wcscpy(text.text, L"2026-12-12 08:00");
    text.font = font_;
    text.color = 0x0000FF;  // red
    text.opacity = 255;
    text.position = TQ_WATERMARK_TOP_LEFT;
    text.size = 1000;
    TqWatermark mark = nullptr;
    EXPECT_EQ(TqAddViewerWatermark(viewer_, &text, &mark), TQ_OK);
    picture_ = SolidFrame(40, 40, 0, 0, 255);  // red
    WatermarkInfo image{};
    image.type = TQ_WATERMARK_IMAGE;
    image.mask = 0x7f;
    image.image = picture_.get();
    image.opacity = 255;
    image.position = TQ_WATERMARK_BOTTOM_RIGHT;
    image.size = 2000;
    EXPECT_EQ(TqAddViewerWatermark(viewer_, &image, &mark), TQ_OK);
    return mark;
  }
  void TearDown() override {
    ViewerTest::TearDown();
    if (font_) TqDestroyFont(font_);
  }
  TqFont font_ = nullptr;
  imgtest::Image picture_;
};

TEST_F(PipelineTest, TextMarksKeepTheirColourImageMarksAreProcessed) {
  AddMarks();
  const auto frame = SolidFrame(400, 300, 50, 100, 150);
  const struct {
    TqResult (*enable)(TqViewer);
    TqResult (*disable)(TqViewer);
    uint8_t imageMark[3];  // B, G, R of the processed red picture
  } modes[] = {
      {[](TqViewer v) { return TqEnableViewerColorTransform(v, TQ_VIEWER_COLOR_GRAY); },
       TqDisableViewerColorTransform, {75, 75, 75}},
      {TqEnableViewerReverse, TqDisableViewerReverse, {255, 255, 0}},
  };
  Show(*frame);
  EXPECT_GT(CountDisplayed(0, 0, 255), 100);  // both marks red
  for (const auto& mode : modes) {
    ASSERT_EQ(mode.enable(viewer_), TQ_OK);
    Settle();
    EXPECT_GT(CountDisplayed(0, 0, 255), 50) << "the time stamp keeps its colour";
    EXPECT_EQ(DisplayPixel(399, 299), std::vector<uint8_t>(mode.imageMark, mode.imageMark + 3));
    ASSERT_EQ(mode.disable(viewer_), TQ_OK);
  }
}

TEST_F(PipelineTest, SettingsWaitForTheFirstFrameAndSurviveClearing) {
  ASSERT_EQ(TqEnableViewerColorTransform(viewer_, TQ_VIEWER_COLOR_GRAY), TQ_OK);
  EXPECT_EQ(TqEnableViewerColorTransform(viewer_, 3), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageOfViewer(viewer_, nullptr, nullptr, nullptr), TQ_E_NOT_READY);
  // A grey frame is shown as colour.
  const auto grey = imgtest::MakeImage(64, 48, TQ_IMAGE_GRAY);
  Show(*grey);
  int32_t width = 0, height = 0, type = 0;
  ASSERT_EQ(TqGetImageOfViewer(viewer_, &width, &height, &type), TQ_OK);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(type, TQ_IMAGE_COLOR);
  EXPECT_EQ(TqGetImageOfViewer(viewer_, nullptr, nullptr, nullptr), TQ_OK);

  const auto colour = SolidFrame(64, 48, 0, 0, 255);
  Show(*colour);
  EXPECT_EQ(DisplayPixel(10, 10), (std::vector<uint8_t>{75, 75, 75}));  // still grey
  ASSERT_EQ(TqClearViewerImage(viewer_), TQ_OK);
  Settle();
  EXPECT_EQ(TqGetImageOfViewer(viewer_, nullptr, nullptr, nullptr), TQ_E_NOT_READY);
  EXPECT_EQ(ScreenPixel(500, 500), QColor(0x00, 0xAC, 0xC0).rgb());  // the background alone
  Show(*colour);
  EXPECT_EQ(DisplayPixel(10, 10), (std::vector<uint8_t>{75, 75, 75}));
}

TEST_F(PipelineTest, NewFrameSizesMakeANewLayoutAndDropOverlaysOnce) {
  const auto small = SolidFrame(640, 480, 10, 20, 30);
  Show(*small);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].event, TQ_VIEWER_EVENT_LAYOUT);
  {
    std::lock_guard lock(Record().overlayLock);
    EXPECT_FLOAT_EQ(Record().viewRect.left, 180);
    EXPECT_FLOAT_EQ(Record().viewRect.top, 260);
    Record().overlays.push_back(TqRegionPos{{{1, 1}, {9, 1}, {9, 9}, {1, 9}}});
    Record().overlaysCleared = 0;
  }
  Show(*small);  // same size: overlays and layout kept, no event
  EXPECT_EQ(events_.size(), 1u);
  EXPECT_EQ(Record().overlays.size(), 1u);
  const auto large = SolidFrame(2000, 1000, 10, 20, 30);
  Show(*large);
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_TRUE(Record().overlays.empty());
  EXPECT_EQ(Record().overlaysCleared, 1);
  EXPECT_FLOAT_EQ(Record().viewRect.top, 250);  // fitted to the width
  // Turned a quarter: the zoom turns with it and no event is sent.
  ASSERT_EQ(TqRotateViewerLeft(viewer_), TQ_OK);
  Settle();
  EXPECT_EQ(events_.size(), 2u);
  EXPECT_FLOAT_EQ(Record().viewRect.Height(), 1000);
}

TEST_F(PipelineTest, RoiShadeAndFlashLevels) {
  const auto frame = SolidFrame(640, 480, 200, 200, 200);
  Show(*frame);
  const auto level = [this](int x, int y) { return qRed(ScreenPixel(x, y)); };
  // Picture at 180,260..820,740. ROI of the top-left quarter of the frame.
  SetRoi(RoiRatio{0, 0, 5000, 5000});
  Settle();
  EXPECT_EQ(level(300, 400), 200);                    // inside the ROI
  EXPECT_NEAR(level(700, 600), 200 * 75 / 255, 1);    // outside it: 75/255
  EXPECT_EQ(ScreenPixel(100, 100), QColor(0x00, 0xAC, 0xC0).rgb());  // around the picture
  const QRgb blue = QColor(0, 0, 255).rgb();
  EXPECT_EQ(ScreenPixel(300, 260), blue);  // frame
  EXPECT_EQ(ScreenPixel(502, 382), blue);  // handle on the middle of the right side
  EXPECT_EQ(ScreenPixel(180 - 2, 260 - 2), blue);  // handle on the top-left corner

  // Flash without overlays: the ROI darkens to 55/255.
  {
    std::lock_guard lock(Record().overlayLock);
    Record().flashOn = 1;
  }
  Repaint();
  EXPECT_NEAR(level(300, 400), 200 * 55 / 255, 1);
  // With overlays only the regions inside the ROI darken.
  {
    std::lock_guard lock(Record().overlayLock);
    Record().overlays.push_back(TqRegionPos{{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
  }
  Repaint();
  EXPECT_NEAR(level(230, 310), 200 * 55 / 255, 1);
  EXPECT_EQ(level(400, 450), 200);
  EXPECT_NEAR(level(700, 600), 200 * 75 / 255, 1);
}

TEST_F(PipelineTest, LayersOfTheWindow) {
  const auto frame = SolidFrame(640, 480, 0, 0, 0);
  Show(*frame);
  ASSERT_EQ(TqSetViewerFrText(viewer_, L"录像 REC"), TQ_OK);
  int yellow = 0;
  for (int y = 260; y < 320; ++y)
    for (int x = 180; x < 820; ++x) yellow += ScreenPixel(x, y) == QColor(255, 255, 0).rgb();
  EXPECT_GT(yellow, 20);
  ASSERT_EQ(TqSetViewerFrText(viewer_, nullptr), TQ_OK);
  EXPECT_EQ(ScreenPixel(500, 280), QColor(0, 0, 0).rgb());

  const auto back = SolidFrame(8, 8, 0, 255, 0);
  ASSERT_EQ(TqSetViewerBkImage(viewer_, back.get()), TQ_OK);
  EXPECT_EQ(ScreenPixel(50, 50), QColor(0, 255, 0).rgb());
  ASSERT_EQ(TqSetViewerBkImage(viewer_, nullptr), TQ_OK);
  ASSERT_EQ(TqSetViewerBkColor(viewer_, 0x0000FF), TQ_OK);
  EXPECT_EQ(ScreenPixel(50, 50), QColor(255, 0, 0).rgb());

  ASSERT_EQ(TqSetViewerStretching(viewer_, 1), TQ_OK);
  EXPECT_EQ(events_.back().event, TQ_VIEWER_EVENT_LAYOUT);
  EXPECT_EQ(ScreenPixel(50, 50), QColor(0, 0, 0).rgb());  // the frame fills the window

  // A half-transparent foreground picture over the whole picture.
  TqAlphaImageRec* fore = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(4, 4, 96, 96, &fore), TQ_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = tq::PictureRow(*fore, y) + 4 * x;
      p[0] = 255, p[1] = 255, p[2] = 255, p[3] = 128;
    }
  ASSERT_EQ(TqSetViewerFrImage(viewer_, fore), TQ_OK);
  EXPECT_NEAR(qRed(ScreenPixel(500, 500)), 128, 2);
  ASSERT_EQ(TqSetViewerFrImage(viewer_, nullptr), TQ_OK);
  tq::DeleteImageRecord(fore);

  // The icon: centred, 5 pixels below the top of the picture (fitted again
  // to 640 x 480 at 180, 260).
  ASSERT_EQ(TqSetViewerStretching(viewer_, 0), TQ_OK);
  TqAlphaImageRec* icon = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(10, 10, 96, 96, &icon), TQ_OK);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      uint8_t* p = tq::PictureRow(*icon, y) + 4 * x;
      p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
    }
  ASSERT_EQ(TqSetViewerFrIcon(viewer_, icon), TQ_OK);
  EXPECT_EQ(ScreenPixel(495, 265), QColor(255, 0, 0).rgb());
  EXPECT_EQ(ScreenPixel(504, 274), QColor(255, 0, 0).rgb());
  EXPECT_EQ(ScreenPixel(495, 264), QColor(0, 0, 0).rgb());
  EXPECT_EQ(ScreenPixel(494, 265), QColor(0, 0, 0).rgb());
  tq::DeleteImageRecord(icon);
}

TEST_F(PipelineTest, ZoomBadgeShowsThePercentageAndGoesAway) {
  const auto frame = SolidFrame(400, 300, 255, 255, 255);
  Show(*frame);
  {
    std::lock_guard lock(Record().overlayLock);
    tq::display::ApplyViewerZoom(Record(), 800, 600, std::nullopt);
    EXPECT_EQ(Record().zoomBadgeOn, 1);
  }
  EXPECT_EQ(tq::display::ZoomBadgeText(Record()), L"200%");
  {
    std::lock_guard lock(Record().overlayLock);
    tq::display::ApplyViewerZoom(Record(), 400, 300, std::nullopt);  // one frame pixel per screen pixel
  }
  EXPECT_EQ(tq::display::ZoomBadgeText(Record()), L"100%");
  // A dark badge in the middle of the white picture.
  EXPECT_LT(qRed(ScreenPixel(500, 500 - 15)), 200);
  ASSERT_TRUE(tqtest::PumpUntil([this] { return Record().zoomBadgeOn == 0; }));
  EXPECT_EQ(qRed(ScreenPixel(500, 500 - 15)), 255);
}

TEST(RegionCorners, ArmPoints) {
  QPoint arm;
  EXPECT_FALSE(tq::display::RegionArmPoint({5, 5}, {5, 5}, &arm));
  ASSERT_TRUE(tq::display::RegionArmPoint({5, 5}, {5, 1}, &arm));
  EXPECT_EQ(arm, QPoint(5, -15));
  ASSERT_TRUE(tq::display::RegionArmPoint({5, 5}, {0, 5}, &arm));
  EXPECT_EQ(arm, QPoint(-15, 5));
  ASSERT_TRUE(tq::display::RegionArmPoint({0, 0}, {30, 40}, &arm));  // 3-4-5: (12, 16)
  EXPECT_EQ(arm, QPoint(12, 16));
  ASSERT_TRUE(tq::display::RegionArmPoint({0, 0}, {-30, 40}, &arm));
  EXPECT_EQ(arm, QPoint(-11, 16));  // truncation after adding 0.5, toward zero
}

}  // namespace

namespace {

// Writing frames of one size swaps between the same two buffers for the
// written copies and the composed frames instead of allocating per frame.
TEST_F(PipelineTest, FrameBuffersAreReused) {
  const auto frame = SolidFrame(320, 240, 1, 2, 3);
  std::set<const uint8_t*> pending, displayed;
  for (int i = 0; i < 6; ++i) {
    Show(*frame);
    std::lock_guard lock(Record().frameLock);
    pending.insert(Record().pendingFrame->bits);
    displayed.insert(Record().displayFrame->bits);
  }
  EXPECT_LE(pending.size(), 2u);
  EXPECT_LE(displayed.size(), 2u);
}

}  // namespace

namespace {

// What the detection workers look at: turned, with its ROI, but neither
// processed nor stamped.
TEST_F(PipelineTest, SnapshotIsTurnedButNotProcessed) {
  AddMarks();
  ASSERT_EQ(TqEnableViewerColorTransform(viewer_, TQ_VIEWER_COLOR_GRAY), TQ_OK);
  ASSERT_EQ(TqSetViewerDirection(viewer_, TQ_VIEWER_DIRECTION_LEFT), TQ_OK);
  const auto frame = SolidFrame(400, 300, 50, 100, 150);
  Show(*frame);
  SetRoi(RoiRatio{0, 0, 5000, 10000});
  tq::display::ComposedFrame snapshot;
  {
    std::lock_guard lock(Record().frameLock);
    ASSERT_TRUE(tq::display::SnapshotViewerFrame(Record(), &snapshot));
  }
  EXPECT_EQ(snapshot.frame->width, 300);
  EXPECT_EQ(snapshot.frame->height, 400);
  EXPECT_EQ(snapshot.roiSet, 1);
  EXPECT_EQ(snapshot.roi.right, 150);
  EXPECT_EQ(snapshot.roi.bottom, 400);
  int stamp = 0;  // the time stamp would lie at the top left
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) {
      const uint8_t* p = imgtest::Pixel(*snapshot.frame, x, y);
      stamp += !(p[0] == 50 && p[1] == 100 && p[2] == 150);
    }
  EXPECT_EQ(stamp, 0);  // colour kept, nothing stamped
  const uint8_t* mark = imgtest::Pixel(*snapshot.frame, 299, 399);
  EXPECT_EQ(std::vector<uint8_t>(mark, mark + 3), (std::vector<uint8_t>{0, 0, 255}));  // image mark, not greyed
}

}  // namespace
