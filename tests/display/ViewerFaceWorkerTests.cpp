// The viewer's face workers: the boxes they show, the results they hand to
// the callbacks (one per face, in order, with their live flags when paired
// with a second viewer), through the exports with the shipped face manager
// over the fake engine, and with a scripted manager where several faces are
// needed.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "FakeControl.h"
#include "ViewerFixture.h"
#include "display/viewer/ViewerWorkers.h"
#include "recognition/face/FaceManager.h"

namespace {

using namespace viewertest;
using tq::display::DetectKind;
using tq::display::DetectRequest;

// An axis-aligned quad with its corners going top-left, top-right, bottom-right, bottom-left.
TqRegionPos Box(int l, int t, int r, int b) { return TqRegionPos{{{l, t}, {r, t}, {r, b}, {l, b}}}; }

// Compares point by point and in order, so the same boxes in another order do not match.
bool SameRegions(const std::vector<TqRegionPos>& a, const std::vector<TqRegionPos>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    for (int p = 0; p < 4; ++p)
      if (a[i].points[p].x != b[i].points[p].x || a[i].points[p].y != b[i].points[p].y) return false;
  return true;
}

// A face as the scripted manager reports it: its box and values 4, 5, 6 and
// 17 in the first image, its box in the second image, its live flag and the
// first byte of its feature.
struct Face {
  // The face's box in the first image.
  int32_t l, t, r, b;
  // Copied into values 4, 5, 6 and 17 of each record; these come back as the four callback values.
  int32_t v4, v5, v6, v17;
  // The face's box in the second image, used only when a second image is passed.
  int32_t l2, t2, r2, b2;
  int32_t live;
  // Fills all four bytes of the feature buffer.
  uint8_t feature;
};

// Values 0 to 3 get the box given here, so the same face can describe either image; every value
// not set here is zero.
FaceRecord RecordOf(int32_t l, int32_t t, int32_t r, int32_t b, const Face& face) {
  FaceRecord record{};
  record.values[0] = l, record.values[1] = t, record.values[2] = r, record.values[3] = b;
  record.values[4] = face.v4, record.values[5] = face.v5, record.values[6] = face.v6, record.values[17] = face.v17;
  return record;
}

// A 4-byte buffer filled with the face's feature byte, handed to the caller; null if it cannot be
// created.
TqBufferRec* FeatureOf(const Face& face) {
  TqBuffer buffer = nullptr;
  if (TqCreateBuffer(4, &buffer) != TQ_OK) return nullptr;
  unsigned char* bits = nullptr;
  TqGetBufferBits(buffer, &bits);
  std::fill(bits, bits + 4, face.feature);
  return buffer;
}

// Finds the scripted faces; an empty script finds nothing.
class ScriptedFaces : public tq::CFaceMgrImplBase {
 public:
  // The single-face calls use only the first face of the script.
  explicit ScriptedFaces(std::vector<Face> faces) : faces_(std::move(faces)) {}
  TqResult Init() override { return TQ_OK; }
  TqResult Uninit() override { return TQ_OK; }
  TqResult DetectFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* box, TqBufferRec**,
                      int32_t*) override {
    // The call is recorded before the empty check, so LastCall also reflects calls that found
    // nothing.
    Seen(image, image2);
    if (faces_.empty()) return TQ_E_NOT_FOUND;
    const FaceRecord record = RecordOf(faces_[0].l, faces_[0].t, faces_[0].r, faces_[0].b, faces_[0]);
    // A FaceBox takes only the first seven values, 0 to 6.
    std::copy_n(record.values, 7, box->values);
    return TQ_OK;
  }
  TqResult DetectFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* record1, int32_t* found1,
                        FaceRecord* record2, int32_t* found2, TqBufferRec** feature1, TqBufferRec**,
                        int32_t* live) override {
    Seen(image, image2);
    if (faces_.empty()) return TQ_E_NOT_FOUND;
    const Face& face = faces_[0];
    if (record1) *record1 = RecordOf(face.l, face.t, face.r, face.b, face);
    if (found1) *found1 = 1;
    // The second record is written only for a second image, and found2 says whether there was one.
    if (image2 && record2) *record2 = RecordOf(face.l2, face.t2, face.r2, face.b2, face);
    if (found2) *found2 = image2 != nullptr;
    if (feature1) *feature1 = FeatureOf(face);
    if (live) *live = face.live;
    return TQ_OK;
  }
  TqResult DetectMultiFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* boxes, TqBufferRec**,
                           int32_t*, int32_t* count) override {
    Seen(image, image2);
    if (faces_.empty()) return TQ_E_NOT_FOUND;
    for (size_t i = 0; i < faces_.size(); ++i) {
      const FaceRecord record = RecordOf(faces_[i].l, faces_[i].t, faces_[i].r, faces_[i].b, faces_[i]);
      std::copy_n(record.values, 7, boxes[i].values);
    }
    *count = static_cast<int32_t>(faces_.size());
    return TQ_OK;
  }
  TqResult DetectMultiFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* records1,
                             FaceRecord* records2, TqBufferRec** features1, TqBufferRec**, int32_t* count,
                             int32_t* lives) override {
    Seen(image, image2);
    if (faces_.empty()) return TQ_E_NOT_FOUND;
    for (size_t i = 0; i < faces_.size(); ++i) {
      const Face& face = faces_[i];
      if (records1) records1[i] = RecordOf(face.l, face.t, face.r, face.b, face);
      if (image2 && records2) records2[i] = RecordOf(face.l2, face.t2, face.r2, face.b2, face);
      if (features1) features1[i] = FeatureOf(face);
      // Without a second image, every face is reported as not judged.
      if (lives) lives[i] = image2 ? face.live : TQ_FACE_LIVE_NOT_JUDGED;
    }
    *count = static_cast<int32_t>(faces_.size());
    return TQ_OK;
  }
  // Always fails.
  TqResult GetFaceFeatureSimilarity(const TqBufferRec*, const TqBufferRec*, double*) override { return TQ_E_FAILED; }

  // The ROI origin of the last image and whether a second image came with it.
  std::array<int32_t, 3> LastCall() {
    std::lock_guard lock(mutex_);
    return {left_, top_, second_};
  }

 private:
  // Called from the worker thread while the test thread reads through LastCall, hence the mutex.
  void Seen(const TqImageRec* image, const TqImageRec* image2) {
    std::lock_guard lock(mutex_);
    left_ = image->roi.left;
    top_ = image->roi.top;
    second_ = image2 != nullptr;
  }
  std::vector<Face> faces_;
  std::mutex mutex_;
  int32_t left_ = -1, top_ = -1, second_ = -1;
};

// What one face callback delivered.
struct FaceCall {
  int32_t state;
  int32_t width, height;  // of the crop, 0 without one
  int32_t centreX, centreY;
  std::array<int32_t, 4> values;
  int32_t featureSize;
  int32_t featureByte;  // -1 without a feature
  int32_t second;       // the live flag of the Ex callbacks, -1 for the others
  // The defaulted == lets whole calls be compared, and PrintTo below lets gtest print them on
  // failure.
  bool operator==(const FaceCall&) const = default;
};

void PrintTo(const FaceCall& c, std::ostream* out) {
  *out << "{state " << c.state << ", crop " << c.width << "x" << c.height << ", centre " << c.centreX << ","
       << c.centreY << ", values " << c.values[0] << " " << c.values[1] << " " << c.values[2] << " " << c.values[3]
       << ", feature " << c.featureSize << "/" << c.featureByte << ", second " << c.second << "}";
}

FaceCall CallOf(int32_t state, TqImage image, int32_t cx, int32_t cy, int32_t v1, int32_t v2, int32_t v3, int32_t v4,
                TqBuffer feature, int32_t second) {
  // The crop size comes from the image, 0 x 0 without one; featureSize 0 and featureByte -1 stand
  // until a feature is read.
  FaceCall call{state, image ? image->width : 0, image ? image->height : 0, cx, cy, {v1, v2, v3, v4}, 0, -1, second};
  if (feature) {
    uint32_t size = 0;
    unsigned char* bits = nullptr;
    TqGetBufferSize(feature, &size);
    TqGetBufferBits(feature, &bits);
    call.featureSize = static_cast<int32_t>(size);
    // Records the first byte of the feature, or -1 when the buffer gives no bits.
    call.featureByte = bits ? bits[0] : -1;
  }
  return call;
}

class ViewerFaceWorkerTest : public ViewerTest {
 protected:
  // The worker that may hold the second viewer is stopped before that viewer is destroyed.
  void TearDown() override {
    if (second_) {
      EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
      EXPECT_EQ(TqDestroyViewer(second_), TQ_OK);
    }
    ViewerTest::TearDown();
  }

  static std::vector<TqRegionPos> OverlaysOf(TqViewerRec& viewer) {
    std::lock_guard lock(viewer.overlayLock);
    return viewer.overlays;
  }
  std::vector<TqRegionPos> Overlays() { return OverlaysOf(Record()); }
  void SetOverlays(TqViewerRec& viewer, std::vector<TqRegionPos> regions) {
    std::lock_guard lock(viewer.overlayLock);
    viewer.overlays = std::move(regions);
  }
  // An ROI from (100, 50) to the far corner of a 400 x 300 frame.
  void SetRoi(TqViewerRec& viewer) {
    std::lock_guard lock(viewer.frameLock);
    viewer.roiSet = 1;
    // On a 400 x 300 frame this gives left 2500 * 400 / 10000 = 100 and top 1667 * 300 / 10000 =
    // 50 (50.01 cut down).
    viewer.roiRatio = RoiRatio{2500, 1667, 10000, 10000};
  }

  // A second viewer beside the first, showing `frame`.
  TqViewerRec& MakeSecond(const TqImageRec& frame) {
    // Created in the same window, given a 300 x 300 place and shown the frame before its record is
    // returned.
    EXPECT_EQ(TqCreateViewer(window_, nullptr, nullptr, &second_), TQ_OK);
    const TqRect rect{0, 0, 300, 300};
    EXPECT_EQ(TqSetViewerPosition(second_, &rect), TQ_OK);
    EXPECT_EQ(TqWriteImageToViewer(second_, const_cast<TqImageRec*>(&frame)), TQ_OK);
    return *tq::display::LiveViewers().Find(second_);
  }

  TqResult Start(DetectKind kind, tq::CFaceMgrImplBase& faces, int32_t show = 1, TqViewer second = nullptr) {
    DetectRequest request;
    request.kind = kind;
    request.faceMgr = &faces;
    request.show = show;
    request.user = this;
    // Only the two Ex kinds use the Ex callback and a second viewer; the other kinds get the plain
    // callback and ignore `second`.
    if (kind == DetectKind::kFaceFeatureEx || kind == DetectKind::kMultiFaceFeatureEx) {
      request.faceFeatureExProc = &ViewerFaceWorkerTest::OnFaceEx;
      // Without a second viewer the paired kinds judge no liveness, as one of the tests below
      // shows.
      if (second) request.second = tq::display::LiveViewers().Find(second);
    } else {
      request.faceFeatureProc = &ViewerFaceWorkerTest::OnFace;
    }
    return tq::display::EnableViewerDetect(Record(), std::move(request));
  }

  // Pumps until `count` results arrived, then stops the worker.
  std::vector<FaceCall> Results(size_t count) {
    // Waits until at least count calls have arrived and then stops the worker. It returns only the
    // first count, or fewer on a timeout, because more may land before the stop.
    EXPECT_TRUE(tqtest::PumpUntil([&] { return calls_.size() >= count; }));
    EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
    return std::vector<FaceCall>(calls_.begin(), calls_.begin() + std::min(count, calls_.size()));
  }

  static void OnFace(TqViewer, int32_t state, TqImage image, int32_t cx, int32_t cy, int32_t v1, int32_t v2,
                     int32_t v3, int32_t v4, TqBuffer feature, void* user) {
    // `user` is the fixture. The -1 marks a call made through the plain callback.
    static_cast<ViewerFaceWorkerTest*>(user)->calls_.push_back(CallOf(state, image, cx, cy, v1, v2, v3, v4, feature, -1));
  }
  static void OnFaceEx(TqViewer, int32_t state, TqImage image, int32_t cx, int32_t cy, int32_t v1, int32_t v2,
                       int32_t v3, int32_t v4, TqBuffer feature, int32_t second, void* user) {
    static_cast<ViewerFaceWorkerTest*>(user)->calls_.push_back(
        CallOf(state, image, cx, cy, v1, v2, v3, v4, feature, second));
  }

  TqViewer second_ = nullptr;
  std::vector<FaceCall> calls_;
};

// kLeft has a 40 x 60 box at 10,20, the second-image box 1,2 .. 31,42, is live and has feature
// byte 0xA1. kRight has a 60 x 80 box at 200,100 and is not live.
const Face kLeft{10, 20, 50, 80, 4, 5, 6, 17, 1, 2, 31, 42, TQ_FACE_LIVE, 0xA1};
const Face kRight{200, 100, 260, 180, 40, 50, 60, 170, 100, 110, 120, 130, TQ_FACE_NOT_LIVE, 0xB2};

TEST_F(ViewerFaceWorkerTest, FaceAndMultiFaceWorkersShowTheirBoxesInWholeFramePixels) {
  Image frame = SolidFrame(400, 300, 50, 60, 70);
  SetRoi(Record());
  Show(*frame);
  struct Case {
    const char* what;
    DetectKind kind;
    std::vector<Face> faces;
    std::vector<TqRegionPos> shown;
  };
  // With the ROI origin at (100, 50), kLeft's 10,20 .. 50,80 shows as 110,70 .. 150,130 and
  // kRight's as 300,150 .. 360,230. The single-face kind shows only the first face.
  const Case cases[] = {
      {"one face", DetectKind::kFace, {kLeft, kRight}, {Box(110, 70, 150, 130)}},
      {"every face", DetectKind::kMultiFace, {kLeft, kRight}, {Box(110, 70, 150, 130), Box(300, 150, 360, 230)}},
      {"no face", DetectKind::kFace, {}, {}},
      {"no faces", DetectKind::kMultiFace, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stale box is put back before each case, so the empty cases show that finding nothing
    // removes it.
    SetOverlays(Record(), {Box(1, 1, 9, 9)});  // what an earlier detection left
    ScriptedFaces faces(c.faces);
    ASSERT_EQ(Start(c.kind, faces), TQ_OK);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return SameRegions(Overlays(), c.shown); }));
    // The detector saw an image whose ROI starts at (100, 50) and no second image.
    EXPECT_EQ(faces.LastCall(), (std::array<int32_t, 3>{100, 50, 0}));  // only the ROI, no second image
    ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
    // Stopping the worker removes its boxes.
    EXPECT_TRUE(Overlays().empty());
  }
}

TEST_F(ViewerFaceWorkerTest, MultiFaceFeatureWorkerHandsOverEveryFaceInOrder) {
  Image frame = SolidFrame(640, 480, 50, 60, 70);
  Show(*frame);
  // Centres: (10 + 50) * 10000 / 1280 = 468, (20 + 80) * 10000 / 960 = 1041;
  // (200 + 260) * 10000 / 1280 = 3593, (100 + 180) * 10000 / 960 = 2916.
  const std::vector<FaceCall> expected = {
      {TQ_VIEWER_DETECT_FOUND, 40, 60, 468, 1041, {4, 5, 6, 17}, 4, 0xA1, -1},
      {TQ_VIEWER_DETECT_FOUND, 60, 80, 3593, 2916, {40, 50, 60, 170}, 4, 0xB2, -1},
  };
  // The pass with show 0 must deliver the same results and never show boxes.
  for (int32_t show : {1, 0}) {
    SCOPED_TRACE(show);
    calls_.clear();
    ScriptedFaces faces({kLeft, kRight});
    ASSERT_EQ(Start(DetectKind::kMultiFaceFeature, faces, show), TQ_OK);
    if (show) {
      EXPECT_TRUE(tqtest::PumpUntil(
          [&] { return SameRegions(Overlays(), {Box(10, 20, 50, 80), Box(200, 100, 260, 180)}); }));
    }
    // Four results cover two passes of two faces each.
    const std::vector<FaceCall> calls = Results(4);
    ASSERT_EQ(calls.size(), 4u);
    // Every pass delivers the faces in the detector's order.
    EXPECT_EQ(std::vector<FaceCall>(calls.begin(), calls.begin() + 2), expected);
    EXPECT_EQ(std::vector<FaceCall>(calls.begin() + 2, calls.end()), expected);
    if (!show) {
      EXPECT_TRUE(Overlays().empty());
    }
  }
}

TEST_F(ViewerFaceWorkerTest, MultiFaceFeatureWorkerWithoutFacesOrFrame) {
  ScriptedFaces none({});
  // No frame has been shown yet, so every call reports NO_FRAME.
  ASSERT_EQ(Start(DetectKind::kMultiFaceFeature, none), TQ_OK);
  std::vector<FaceCall> calls = Results(2);
  for (const FaceCall& call : calls) EXPECT_EQ(call.state, TQ_VIEWER_DETECT_NO_FRAME);

  Image frame = SolidFrame(64, 48, 1, 2, 3);
  Show(*frame);
  SetOverlays(Record(), {Box(1, 1, 9, 9)});
  calls_.clear();
  ASSERT_EQ(Start(DetectKind::kMultiFaceFeature, none), TQ_OK);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Overlays().empty(); }));
  calls = Results(2);
  // Finding nothing delivers no crop, no feature and all zero values.
  const FaceCall nothing{TQ_VIEWER_DETECT_NOTHING, 0, 0, 0, 0, {0, 0, 0, 0}, 0, -1, -1};
  EXPECT_EQ(calls, std::vector<FaceCall>(2, nothing));
}

TEST_F(ViewerFaceWorkerTest, PairedMultiFaceGivesEachFaceItsLiveFlagAndTheSecondViewerItsBoxes) {
#if defined(__SANITIZE_THREAD__)
  // As in the single-face pairing test: Qt's raster engine paints a picture
  // this large on worker threads the checker cannot see.
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  Image frame = SolidFrame(640, 480, 50, 60, 70);
  Show(*frame);
  Image secondFrame = SolidFrame(400, 300, 1, 2, 3);
  TqViewerRec& second = MakeSecond(*secondFrame);
  // The second viewer's ROI origin becomes (100, 50).
  SetRoi(second);  // its boxes are moved by its own ROI origin (100, 50)
  ScriptedFaces faces({kLeft, kRight});
  ASSERT_EQ(Start(DetectKind::kMultiFaceFeatureEx, faces, 1, second_), TQ_OK);
  // While a worker runs, any other detection on the same viewer is refused as busy.
  EXPECT_EQ(TqEnableViewerObjectDetect(viewer_), TQ_E_BUSY);
  EXPECT_TRUE(tqtest::PumpUntil([&] {
    // The second viewer shows the second-image boxes moved by (100, 50). kLeft's 1,2 .. 31,42
    // becomes 101,52 .. 131,92 and kRight's 100,110 .. 120,130 becomes 200,160 .. 220,180.
    return SameRegions(OverlaysOf(second), {Box(101, 52, 131, 92), Box(200, 160, 220, 180)});
  }));
  // The first viewer has no ROI, so its boxes are the first-image boxes unshifted.
  EXPECT_TRUE(SameRegions(Overlays(), {Box(10, 20, 50, 80), Box(200, 100, 260, 180)}));
  EXPECT_EQ(faces.LastCall()[2], 1);  // the second viewer's frame came as the second image
  const std::vector<FaceCall> calls = Results(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (FaceCall{TQ_VIEWER_DETECT_FOUND, 40, 60, 468, 1041, {4, 5, 6, 17}, 4, 0xA1, TQ_FACE_LIVE}));
  EXPECT_EQ(calls[1],
            (FaceCall{TQ_VIEWER_DETECT_FOUND, 60, 80, 3593, 2916, {40, 50, 60, 170}, 4, 0xB2, TQ_FACE_NOT_LIVE}));
  // Stopped: this viewer's marks go, the second viewer keeps its last boxes.
  EXPECT_TRUE(Overlays().empty());
  EXPECT_EQ(OverlaysOf(second).size(), 2u);
  // Unlinked: the second viewer can pair again.
  ScriptedFaces none({});
  DetectRequest request;
  request.kind = DetectKind::kMultiFaceFeatureEx;
  request.faceMgr = &none;
  request.faceFeatureExProc = &ViewerFaceWorkerTest::OnFaceEx;
  request.user = this;
  // Enabling detection on the second viewer succeeds only because the stopped worker no longer
  // holds it.
  EXPECT_EQ(tq::display::EnableViewerDetect(second, std::move(request)), TQ_OK);
  EXPECT_EQ(TqDisableViewerDetect(second_), TQ_OK);
}

TEST_F(ViewerFaceWorkerTest, PairedMultiFaceFindingNothingEmptiesBothViewers) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "widget painting by Qt's worker threads is invisible to ThreadSanitizer";
#endif
  Image frame = SolidFrame(320, 240, 50, 60, 70);
  Show(*frame);
  TqViewerRec& second = MakeSecond(*frame);
  SetOverlays(Record(), {Box(1, 1, 9, 9)});
  SetOverlays(second, {Box(2, 2, 8, 8)});
  ScriptedFaces none({});
  ASSERT_EQ(Start(DetectKind::kMultiFaceFeatureEx, none, 1, second_), TQ_OK);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Overlays().empty() && OverlaysOf(second).empty(); }));
  const std::vector<FaceCall> calls = Results(2);
  for (const FaceCall& call : calls) EXPECT_EQ(call.state, TQ_VIEWER_DETECT_NOTHING);
  // Finding nothing also reports 0 in the live slot.
  for (const FaceCall& call : calls) EXPECT_EQ(call.second, 0);
}

TEST_F(ViewerFaceWorkerTest, PairedMultiFaceWithoutASecondViewerJudgesNoLiveness) {
  Image frame = SolidFrame(640, 480, 50, 60, 70);
  Show(*frame);
  ScriptedFaces faces({kLeft, kRight});
  // With show 0 and no second viewer, liveness stays not judged and no boxes appear.
  ASSERT_EQ(Start(DetectKind::kMultiFaceFeatureEx, faces, 0), TQ_OK);
  const std::vector<FaceCall> calls = Results(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].second, TQ_FACE_LIVE_NOT_JUDGED);
  EXPECT_EQ(calls[1].values, (std::array<int32_t, 4>{40, 50, 60, 170}));
  EXPECT_EQ(faces.LastCall()[2], 0);
  EXPECT_TRUE(Overlays().empty());  // boxes not shown
}

// The exports with the face manager TqCreateFaceMgr hands out, over the fake
// engine: it finds one face at a time, and its multi-face operations fail.
class ViewerFaceExportTest : public ViewerFaceWorkerTest {
 protected:
  void SetUp() override {
    FakeReset();
    const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
    std::filesystem::create_directories(folder);
    // The config pointing at the fake engine is written under XDG_CONFIG_HOME before the base
    // SetUp and before the manager is created.
    std::ofstream(folder + "/TqBase.ini") << "[FaceMgr4]\nLibPath=" << TQ_FAKES_DIR << "/face/lib\n";
    ViewerFaceWorkerTest::SetUp();
    ASSERT_EQ(TqCreateFaceMgr(nullptr, &mgr_), TQ_OK);
  }
  void TearDown() override {
    if (viewer_) {
      EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
    }
    if (mgr_) TqDestroyFaceMgr(mgr_);
    ViewerFaceWorkerTest::TearDown();
    // The fake engine is reset both before and after, so its settings do not leak between tests.
    FakeReset();
  }
  TqFaceMgr mgr_ = nullptr;
};

TEST_F(ViewerFaceExportTest, FaceDetectShowsTheManagersBoxInsideTheRoi) {
  Image frame = SolidFrame(400, 300, 50, 60, 70);
  SetRoi(Record());
  Show(*frame);
  FakeSetText("face.box", "100 100 200 180");  // grown by a quarter: 75 80 225 200 in the ROI
  ASSERT_EQ(TqEnableViewerFaceDetect(viewer_, mgr_), TQ_OK);
  // A second enable of either face kind is refused as busy while the first worker runs.
  EXPECT_EQ(TqEnableViewerFaceDetect(viewer_, mgr_), TQ_E_BUSY);
  EXPECT_EQ(TqEnableViewerMultiFaceDetect(viewer_, mgr_), TQ_E_BUSY);
  // The grown box 75,80 .. 225,200 is moved by the ROI origin (100, 50).
  EXPECT_TRUE(tqtest::PumpUntil([&] { return SameRegions(Overlays(), {Box(175, 130, 325, 250)}); }));
  FakeSetInt("face.count", 0);  // the face leaves: its box goes
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Overlays().empty(); }));
  ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
  // Disabling when no worker runs still succeeds.
  EXPECT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);
}

TEST_F(ViewerFaceExportTest, MultiFaceExportsShowNoBoxesAndDeliverOnlyNothingFound) {
  // A null manager gives null-handle, and a null callback gives bad-argument.
  EXPECT_EQ(TqEnableViewerMultiFaceDetect(viewer_, nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqEnableViewerGetMultiFaceFeatureDetect(viewer_, mgr_, 1, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  TqViewer viewer = viewer_;
  TqFaceMgr mgr = mgr_;
  // The calls run on a separate thread, waited on through get(), so both must give wrong-thread.
  std::async(std::launch::async, [viewer, mgr] {
    EXPECT_EQ(TqEnableViewerMultiFaceDetect(viewer, mgr), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqEnableViewerGetMultiFaceFeatureDetect(viewer, mgr, 1, &ViewerFaceWorkerTest::OnFace, nullptr),
              TQ_E_WRONG_THREAD);
  }).get();

  Image frame = SolidFrame(320, 240, 50, 60, 70);
  Show(*frame);
  SetOverlays(Record(), {Box(1, 1, 9, 9)});
  ASSERT_EQ(TqEnableViewerMultiFaceDetect(viewer_, mgr_), TQ_OK);
  // The fake engine's multi-face operation fails, so the stale box goes and no new box appears.
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Overlays().empty(); }));
  ASSERT_EQ(TqDisableViewerDetect(viewer_), TQ_OK);

  ASSERT_EQ(TqEnableViewerGetMultiFaceFeatureDetect(viewer_, mgr_, 1, &ViewerFaceWorkerTest::OnFace, this), TQ_OK);
  // Three results are awaited, and each reports that nothing was found.
  const std::vector<FaceCall> calls = Results(3);
  ASSERT_EQ(calls.size(), 3u);
  for (const FaceCall& call : calls) EXPECT_EQ(call.state, TQ_VIEWER_DETECT_NOTHING);
  EXPECT_TRUE(Overlays().empty());
}

}  // namespace
