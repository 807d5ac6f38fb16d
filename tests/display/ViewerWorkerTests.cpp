// The viewer's detection workers (regions, results handed over one at a
// time, stopping) and move tracking, with doubles of the recognition
// managers where an engine would be needed.
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include "Image/scene/DeskScene.h"
#include "ViewerFixture.h"
#include "display/viewer/ViewerWorkers.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/face/FaceManager.h"

namespace {

using namespace viewertest;
using tq::display::DetectKind;
using tq::display::DetectRequest;

// A gate a detector can be held at: it lets a given number of passes
// through (all while open) and counts the passes that reached it.
class Gate {
 public:
  // Close lets no pass through and Open lets all through. allowed_ holds the passes left, where -1
  // means unlimited and is never counted down.
  void Close() { Allow(0); }
  void Open() { Allow(-1); }
  // notify_all wakes every detector waiting in Pass so that each rechecks allowed_.
  void Allow(int passes) {
    std::lock_guard lock(mutex_);
    allowed_ = passes;
    changed_.notify_all();
  }
  // reached_ grows before the wait, so Reached() counts a detector still held inside Pass. With a
  // positive allowance each pass takes one; for example, Allow(1) releases one and then holds the
  // next.
  void Pass() {
    std::unique_lock lock(mutex_);
    ++reached_;
    changed_.wait(lock, [this] { return allowed_ != 0; });
    if (allowed_ > 0) --allowed_;
  }
  int Reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int allowed_ = -1;
  int reached_ = 0;
};

// Serves a fixed list of regions: the count is the list size, the type is 100 plus the index, and
// the text is always "code".
class FakeBarcodeInfo : public tq::CBarcodeInfoImplBase {
 public:
  explicit FakeBarcodeInfo(std::vector<TqRegionPos> regions) : regions_(std::move(regions)) {}
  TqResult GetCount(int32_t* count) const override {
    *count = static_cast<int32_t>(regions_.size());
    return TQ_OK;
  }
  TqResult GetType(uint32_t index, int32_t* type) const override {
    *type = 100 + static_cast<int32_t>(index);
    return TQ_OK;
  }
  TqResult GetText(uint32_t, const wchar_t** text) const override {
    *text = L"code";
    return TQ_OK;
  }
  // The pointer points into regions_, so it lives as long as this info object.
  TqResult GetRegionPos(uint32_t index, const TqRegionPos** region) const override {
    *region = &regions_[index];
    return TQ_OK;
  }

 private:
  std::vector<TqRegionPos> regions_;
};

class FakeBarcodeMgr : public tq::CBarcodeMgrImplBase {
 public:
  TqResult Init() override { return TQ_OK; }
  TqResult Uninit() override { return TQ_OK; }
  // Passes the gate first, so a closed gate holds the worker inside Decode. It records the ROI
  // origin it was given, answers TQ_E_NOT_FOUND when regions is empty, and otherwise returns a new
  // info holding a copy of regions.
  TqResult Decode(const TqImageRec* image, tq::CBarcodeInfoImplBase** info) override {
    gate.Pass();
    lastLeft = image->roi.left;
    lastTop = image->roi.top;
    if (regions.empty()) return TQ_E_NOT_FOUND;
    *info = new FakeBarcodeInfo(regions);
    return TQ_OK;
  }
  std::vector<TqRegionPos> regions;
  // Atomic because the worker thread writes them while the test thread reads them; they stay -1
  // until the first decode.
  std::atomic<int32_t> lastLeft{-1}, lastTop{-1};
  Gate gate;
};

// Finds one face at a fixed box in both images.
class FakeFaceMgr : public tq::CFaceMgrImplBase {
 public:
  TqResult Init() override { return TQ_OK; }
  TqResult Uninit() override { return TQ_OK; }
  TqResult DetectFace(const TqImageRec*, const TqImageRec*, FaceBox*, TqBufferRec**, int32_t*) override {
    return TQ_E_FAILED;
  }
  // Always finds the same face. secondSeen records whether this call got a second image, and
  // found2 reports the second face only then.
  TqResult DetectFaceEx(const TqImageRec*, const TqImageRec* image2, FaceRecord* record1, int32_t*,
                        FaceRecord* record2, int32_t* found2, TqBufferRec** feature1, TqBufferRec**,
                        int32_t* live) override {
    secondSeen = image2 != nullptr;
    *record1 = FaceRecord{{100, 50, 300, 150, 4, 5, 6}};
    record1->values[17] = 17;
    if (record2) *record2 = FaceRecord{{10, 10, 40, 40}};
    if (found2) *found2 = image2 != nullptr;
    if (live) *live = TQ_FACE_LIVE;
    if (feature1) *feature1 = nullptr;
    return TQ_OK;
  }
  TqResult DetectMultiFace(const TqImageRec*, const TqImageRec*, FaceBox*, TqBufferRec**, int32_t*,
                           int32_t*) override {
    return TQ_E_FAILED;
  }
  TqResult DetectMultiFaceEx(const TqImageRec*, const TqImageRec*, FaceRecord*, FaceRecord*, TqBufferRec**,
                             TqBufferRec**, int32_t*, int32_t*) override {
    return TQ_E_FAILED;
  }
  TqResult GetFaceFeatureSimilarity(const TqBufferRec*, const TqBufferRec*, double*) override { return TQ_E_FAILED; }
  std::atomic<bool> secondSeen{false};
};

// The corners run top-left, top-right, bottom-right, bottom-left, so points[0] is (l, t) and
// points[2] is (r, b).
TqRegionPos Box(int l, int t, int r, int b) { return TqRegionPos{{{l, t}, {r, t}, {r, b}, {l, b}}}; }

// One callback call; width and height are 0 when no image came with it.
struct BarcodeCall {
  int32_t state;
  int32_t width, height;
  std::wstring text;
  int32_t type;
};

class ViewerWorkerTest : public ViewerTest {
 protected:
  void TearDown() override {
    // Opening the gate lets a worker held in Decode finish before the base TearDown runs.
    barcodes_.gate.Open();
    ViewerTest::TearDown();
  }

  std::vector<TqRegionPos> Overlays() {
    // overlays are copied under overlayLock because the workers change them.
    std::lock_guard lock(Record().overlayLock);
    return Record().overlays;
  }

  // Calls EnableViewerDetect directly with a request naming the fake manager and this fixture's
  // static callback, with this as the user pointer.
  TqResult StartBarcodeInfo(int32_t show = 1) {
    DetectRequest request;
    request.kind = DetectKind::kBarcodeInfo;
    request.barcodeMgr = &barcodes_;
    request.show = show;
    request.barcodeInfoProc = &ViewerWorkerTest::OnBarcode;
    request.user = this;
    return tq::display::EnableViewerDetect(Record(), request);
  }

  static void OnBarcode(TqViewer, int32_t state, TqImage image, const wchar_t* text, int32_t type, void* user) {
    auto* self = static_cast<ViewerWorkerTest*>(user);
    // The worker never gets a result ahead of the callback in progress.
    {
      // Adds the number of results waiting in the queue during this callback; the slow-callback
      // test expects the sum to stay 0.
      std::lock_guard lock(self->Record().detection.resultLock);
      self->resultsQueuedDuringCallback_ += self->Record().detection.results.size();
    }
    self->calls_.push_back({state, image ? image->width : 0, image ? image->height : 0, text, type});
    // With slowCallback_ set, each callback takes 120 ms, which gives the worker time to finish
    // passes while one is being handled.
    if (self->slowCallback_) std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }

  FakeBarcodeMgr barcodes_;
  std::vector<BarcodeCall> calls_;
  size_t resultsQueuedDuringCallback_ = 0;
  bool slowCallback_ = false;
};

// Two sheets rendered from seed 3 should give two overlays, and a second detection is refused with
// TQ_E_BUSY while the multi-object worker runs. The capture gives one image per sheet, each
// destroyed here. Disabling clears the overlays and may be repeated.
TEST_F(ViewerWorkerTest, MultiObjectWorkerShowsEachSheetAndTheCaptureCutsThemOut) {
  tq::scene::SceneParams scene;
  scene.seed = 3;
  scene.sheets = {tq::scene::Sheet{300, 400, {280, 330, 12}}, tq::scene::Sheet{380, 250, {850, 300, -25}}};
  TqImageRec* rendered = nullptr;
  ASSERT_EQ(tq::scene::RenderSceneImage(scene, 0, &rendered), TQ_OK);
  Image frame(rendered);
  Show(*frame);
  ASSERT_EQ(TqEnableViewerMultiObjectDetect(viewer_), TQ_OK);
  EXPECT_EQ(TqEnableViewerObjectDetect(viewer_), TQ_E_BUSY);
  ASSERT_TRUE(tqtest::PumpUntil([this] { return Overlays().size() == 2; }));
  TqImage images[TQ_MAX_REGIONS] = {};
  int32_t count = 0;
  ASSERT_EQ(TqCreateImageFromViewerEx(viewer_, 0, images, &count), TQ_OK);
  EXPECT_EQ(count, 2);
  for (int i = 0; i < count; ++i) TqDestroyImage(images[i]);
  ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
  EXPECT_TRUE(Overlays().empty());
  EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
}

TEST_F(ViewerWorkerTest, ArgumentAndThreadChecks) {
  EXPECT_EQ(TqEnableViewerBarcodeDetect(viewer_, nullptr), TQ_E_NULL_HANDLE);
  // The barcode fake's address passed as a face manager is refused with TQ_E_BAD_ARGUMENT, while a
  // null barcode manager gives TQ_E_NULL_HANDLE.
  EXPECT_EQ(TqEnableViewerGetFaceFeatureDetect(viewer_, reinterpret_cast<TqFaceMgr>(&barcodes_), 1, nullptr, nullptr),
            TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqEnableViewerMoveTrack(viewer_, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  TqViewer viewer = viewer_;
  // .get() waits for the other thread. There the null callback still gives TQ_E_BAD_ARGUMENT ahead
  // of the thread test.
  std::async(std::launch::async, [viewer] {
    EXPECT_EQ(TqEnableViewerObjectDetect(viewer), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqDisableViewerDetect(viewer), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqEnableViewerMoveTrack(viewer, nullptr, nullptr), TQ_E_BAD_ARGUMENT);  // 3 before 6
  }).get();
  EXPECT_EQ(TqEnableViewerGetFaceFeatureDetectEx(viewer_, viewer_, reinterpret_cast<TqFaceMgr>(1), 1,
                                                 [](TqViewer, int32_t, TqImage, int32_t, int32_t, int32_t, int32_t,
                                                    int32_t, int32_t, TqBuffer, int32_t, void*) {},
                                                 nullptr),
            TQ_E_BAD_ARGUMENT);  // not a face manager handle
}

// Each case runs a full start, wait and disable. Region 10,20 to 30,50 gives a 20 x 30 crop either
// way; the decoder's ROI origin is 0,0 without the ROI and 100,50 with it.
TEST_F(ViewerWorkerTest, BarcodeRegionsAndCropsAreInWholeFramePixels) {
  Image frame = SolidFrame(400, 300, 50, 60, 70);
  struct Case {
    bool roi;
    int32_t x0, y0;
  } cases[] = {{false, 0, 0}, {true, 100, 50}};
  barcodes_.regions = {Box(10, 20, 30, 50)};
  for (const Case& c : cases) {
    {
      // The ratios are in ten-thousandths: 2500 of 400 is 100, and 1667 of 300 is 50.01, taken as
      // 50.
      std::lock_guard lock(Record().frameLock);
      Record().roiSet = c.roi;
      Record().roiRatio = RoiRatio{2500, 1667, 10000, 10000};  // 100, 50 of 400 x 300
    }
    Show(*frame);
    calls_.clear();
    ASSERT_EQ(StartBarcodeInfo(), TQ_OK);
    ASSERT_TRUE(tqtest::PumpUntil([this] { return !calls_.empty(); }));
    ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
    EXPECT_EQ(calls_[0].state, TQ_VIEWER_DETECT_FOUND);
    EXPECT_EQ(calls_[0].width, 20);
    EXPECT_EQ(calls_[0].height, 30);
    EXPECT_EQ(calls_[0].text, L"code");
    EXPECT_EQ(calls_[0].type, 100);
    // The detector looked only inside the ROI.
    EXPECT_EQ(barcodes_.lastLeft.load(), c.x0);
    EXPECT_EQ(barcodes_.lastTop.load(), c.y0);
  }
}

// The decoder's region 10,20 to 30,50 is found inside the ROI that starts at 100,50. The overlay
// adds that origin, giving 110,70 and 130,100.
TEST_F(ViewerWorkerTest, RegionOffsetShowsOnTheOverlay) {
  Image frame = SolidFrame(400, 300, 50, 60, 70);
  {
    std::lock_guard lock(Record().frameLock);
    Record().roiSet = 1;
    Record().roiRatio = RoiRatio{2500, 1667, 10000, 10000};
  }
  Show(*frame);
  barcodes_.regions = {Box(10, 20, 30, 50)};
  DetectRequest request;
  request.kind = DetectKind::kBarcode;
  request.barcodeMgr = &barcodes_;
  ASSERT_EQ(tq::display::EnableViewerDetect(Record(), request), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([this] { return !Overlays().empty(); }));
  const TqRegionPos shown = Overlays()[0];
  EXPECT_EQ(shown.points[0].x, 110);
  EXPECT_EQ(shown.points[0].y, 70);
  EXPECT_EQ(shown.points[2].x, 130);
  EXPECT_EQ(shown.points[2].y, 100);
}

TEST_F(ViewerWorkerTest, OneResultInFlightWithASlowCallback) {
  slowCallback_ = true;  // no frame: a state 1 result every pass
  ASSERT_EQ(StartBarcodeInfo(), TQ_OK);
  // Four or more calls with the 120 ms callback leave the worker room to queue a second result if
  // it could.
  ASSERT_TRUE(tqtest::PumpUntil([this] { return calls_.size() >= 4; }));
  ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
  EXPECT_EQ(resultsQueuedDuringCallback_, 0u);
  for (const BarcodeCall& call : calls_) EXPECT_EQ(call.state, TQ_VIEWER_DETECT_NO_FRAME);
}

TEST_F(ViewerWorkerTest, NothingFoundGivesState2AndEmptiesOverlays) {
  Image frame = SolidFrame(64, 48, 1, 2, 3);
  Show(*frame);
  {
    std::lock_guard lock(Record().overlayLock);
    // An overlay is planted first; since regions stays empty, Decode returns TQ_E_NOT_FOUND and
    // the pass must clear it.
    Record().overlays = {Box(1, 1, 9, 9)};
  }
  ASSERT_EQ(StartBarcodeInfo(), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([this] { return !calls_.empty(); }));
  EXPECT_EQ(calls_[0].state, TQ_VIEWER_DETECT_NOTHING);
  EXPECT_TRUE(Overlays().empty());
}

TEST_F(ViewerWorkerTest, ADirectionChangeMidPassDropsOneList) {
  Image frame = SolidFrame(200, 100, 1, 2, 3);
  Show(*frame);
  barcodes_.regions = {Box(10, 10, 20, 20)};
  // The gate is closed before detection starts, so the first pass is held in Decode before its
  // list can be posted.
  barcodes_.gate.Close();
  DetectRequest request;
  request.kind = DetectKind::kBarcode;
  request.barcodeMgr = &barcodes_;
  ASSERT_EQ(tq::display::EnableViewerDetect(Record(), request), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([this] { return barcodes_.gate.Reached() == 1; }));
  // The direction changes while that pass is held, so its region list belongs to the old geometry.
  ASSERT_EQ(TqSetViewerDirection(viewer_, TQ_VIEWER_DIRECTION_LEFT), TQ_OK);
  barcodes_.gate.Allow(1);  // this pass ends; the next one is held again
  ASSERT_TRUE(tqtest::PumpUntil([this] { return barcodes_.gate.Reached() == 2; }));
  EXPECT_TRUE(Overlays().empty());  // the list of the old geometry was dropped
  barcodes_.gate.Open();
  // Once the gate is open, the next passes run under the new direction and post a list that is
  // shown.
  ASSERT_TRUE(tqtest::PumpUntil([this] { return !Overlays().empty(); }));
}

TEST_F(ViewerWorkerTest, DisableWhileTheWorkerWaitsToPostDoesNotHang) {
  Image frame = SolidFrame(64, 48, 1, 2, 3);
  Show(*frame);
  ASSERT_EQ(StartBarcodeInfo(), TQ_OK);
  // The window is not pumped: the first result stays unhandled and the
  // worker waits before its second.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // For 150 ms nothing was pumped, so the results the worker posted were not handled; disabling
  // must still return.
  EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
  tqtest::PumpFor(std::chrono::milliseconds(20));  // queued results find no callback
  EXPECT_TRUE(calls_.empty());
}

TEST_F(ViewerWorkerTest, PairedFaceDetectionShowsTheSecondBoxAndSurvivesTheSecondViewerGoing) {
#if defined(__SANITIZE_THREAD__)
  // Painting the live picture this large makes Qt's raster engine split its
  // blends over worker threads of its own; the distribution's Qt is not
  // instrumented, so ThreadSanitizer cannot see them hand over. The
  // viewer's own threads are tested elsewhere.
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  // A second 300 x 300 viewer showing the same 640 x 480 frame is linked below as request.second.
  TqViewer second = nullptr;
  ASSERT_EQ(TqCreateViewer(window_, nullptr, nullptr, &second), TQ_OK);
  const TqRect rect{0, 0, 300, 300};
  ASSERT_EQ(TqSetViewerPosition(second, &rect), TQ_OK);
  Image frame = SolidFrame(640, 480, 1, 2, 3);
  Show(*frame);
  ASSERT_EQ(TqWriteImageToViewer(second, frame.get()), TQ_OK);
  FakeFaceMgr faces;
  // Static because the callback is a captureless lambda; cleared so that runs do not add to one
  // another.
  static std::vector<std::array<int32_t, 4>> calls;
  calls.clear();
  DetectRequest request;
  request.kind = DetectKind::kFaceFeatureEx;
  request.faceMgr = &faces;
  request.second = tq::display::LiveViewers().Find(second);
  request.faceFeatureExProc = [](TqViewer, int32_t state, TqImage, int32_t cx, int32_t cy, int32_t, int32_t,
                                 int32_t, int32_t v4, TqBuffer, int32_t live, void*) {
    calls.push_back({state, cx, cy, v4 * 100 + live});
  };
  ASSERT_EQ(tq::display::EnableViewerDetect(Record(), request), TQ_OK);
  auto& secondRecord = *tq::display::LiveViewers().Find(second);
  // Waits for both the callback and the second box on the second viewer's overlays, read under
  // that viewer's overlayLock.
  ASSERT_TRUE(tqtest::PumpUntil([&] {
    std::lock_guard lock(secondRecord.overlayLock);
    return !calls.empty() && !secondRecord.overlays.empty();
  }));
  EXPECT_EQ(calls[0][0], TQ_VIEWER_DETECT_FOUND);
  // 3125 and 2083 fit the fake box's centre, (200, 100), in ten-thousandths of 640 x 480: 200 /
  // 640 = 0.3125 and 100 / 480 = 0.20833.
  EXPECT_EQ(calls[0][1], 3125);
  EXPECT_EQ(calls[0][2], 2083);
  EXPECT_EQ(calls[0][3], 17 * 100 + TQ_FACE_LIVE);
  EXPECT_EQ(TqEnableViewerObjectDetect(second), TQ_OK);  // a plain detection of its own is allowed
  EXPECT_EQ(TqDisableViewerDetect(second), TQ_OK);
  // Destroyed while linked: the first viewer's worker goes on without it.
  ASSERT_EQ(TqDestroyViewer(second), TQ_OK);
  // DetectFaceEx writes false only when no second image was passed, so waiting for false shows
  // that a pass ran after the second viewer was destroyed.
  faces.secondSeen = true;
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !faces.secondSeen.load(); }));
  EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
}

TEST_F(ViewerWorkerTest, MovementThenStillnessCallsBackOnce) {
  tq::scene::SceneParams scene;
  scene.sheets = {tq::scene::Sheet{600, 500, {350, 300, 0}}};
  TqImageRec* still = nullptr;
  ASSERT_EQ(tq::scene::RenderSceneImage(scene, 0, &still), TQ_OK);
  Image stillFrame(still);
  // Moving the sheet to 930,660 gives a frame that differs from the still one.
  scene.sheets[0].pose = {930, 660, 0};  // half the picture changes
  TqImageRec* moved = nullptr;
  ASSERT_EQ(tq::scene::RenderSceneImage(scene, 0, &moved), TQ_OK);
  Image movedFrame(moved);

  static std::atomic<int> callbacks;
  callbacks = 0;
  Show(*stillFrame);
  ASSERT_EQ(TqEnableViewerMoveTrack(viewer_, [](TqViewer, void*) { ++callbacks; }, nullptr), TQ_OK);
  // Only one move track at a time: a second enable gives TQ_E_BUSY.
  EXPECT_EQ(TqEnableViewerMoveTrack(viewer_, [](TqViewer, void*) {}, nullptr), TQ_E_BUSY);
  // Moving for a while, then standing still.
  for (int i = 0; i < 2; ++i) {
    // i 0 shows the moved frame and i 1 the still one, each held for 550 ms.
    Show(i % 2 ? *stillFrame : *movedFrame);
    tqtest::PumpFor(std::chrono::milliseconds(550));
  }
  ASSERT_TRUE(tqtest::PumpUntil([] { return callbacks.load() > 0; }, std::chrono::seconds(8)));
  tqtest::PumpFor(std::chrono::milliseconds(1200));  // still: no further callback
  // Exactly one callback, for the change followed by stillness; 1.2 s more of stillness adds none.
  EXPECT_EQ(callbacks.load(), 1);
  EXPECT_EQ(TqDisableViewerMoveTrack(viewer_), TQ_OK);
  EXPECT_EQ(TqDisableViewerMoveTrack(viewer_), TQ_OK);
}

}  // namespace
