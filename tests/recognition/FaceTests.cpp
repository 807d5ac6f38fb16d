// The face manager against the fake IdFaceSdk engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeControl.h"
#include "RecognitionTestSupport.h"
#include "support/TestEnv.h"

namespace {

class FaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the fake before start-up, so settings left by an earlier test cannot steer how the
    // engine is loaded.
    FakeReset();
    Start("lib");
  }
  void TearDown() override {
    // mgr_ is null when a test has already destroyed the manager and cleared the field, as the
    // life-cycle test does, so no second destroy is made.
    if (mgr_) TqDestroyFaceMgr(mgr_);
    // Every image made by Image() is kept in images_ and freed here once, so the tests need not
    // free them.
    for (TqImage image : images_) TqDestroyImage(image);
    TqDeinitSdk();
  }
  void Start(const std::string& variant) {
    // The "FaceMgr4" setting points at the fake's folder for the variant; the "nocompare" variant
    // is the one used to test a missing compare entry.
    recotest::WriteLibPaths({{"FaceMgr4", recotest::FakeFolder("face/" + variant)}});
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateFaceMgr(nullptr, &mgr_), TQ_OK);
    // Resetting after creation keeps start-up entries such as "init" out of a test's log counts,
    // and a test's own FakeSet calls come after this reset.
    FakeReset();
  }
  // An image whose ROI is 200 x 100 and starts at (30, 40).
  TqImage Image(int32_t type, uint8_t fill = 9, int32_t roiWidth = 200) {
    TqImage image = recotest::MakeImage(300, 200, type, fill);
    // ROI as left, top, right, bottom: with the default width this is {30, 40, 230, 140}, so 200
    // wide and 100 high inside the 300 x 200 image.
    const ImageROI roi{30, 40, 30 + roiWidth, 140};
    TqSetImageROI(image, &roi);
    images_.push_back(image);
    return image;
  }
  TqFaceMgr mgr_ = nullptr;
  std::vector<TqImage> images_;
};

TEST_F(FaceTest, TheBoxIsEnlargedByAQuarterAndCutToTheRoi) {
  struct Case {
    const char* engineBox;
    int32_t box[4];
  };
  // The engine box is x1 y1 x2 y2. Each side grows by a quarter of the width or height, in integer
  // division, and the result is cut to 0..200 and 0..100. For "10 20 50 80", width 40 gives 10 and
  // height 60 gives 15, so 0, 5, 60, 95. For "180 70 200 100", 5 and 7 (30 / 4) give 175, 63, 205,
  // 107, then 200, 100. For "-20 -8 40 40", 15 and 12 give -35, -20, then 0, 0.
  const Case cases[] = {
      {"40 40 80 80", {30, 30, 90, 90}},
      {"10 20 50 80", {0, 5, 60, 95}},       // left reaches 0 exactly
      {"2 3 6 7", {1, 2, 7, 8}},
      {"0 0 3 3", {0, 0, 3, 3}},             // too small to grow
      {"180 70 200 100", {175, 63, 200, 100}},  // cut to the ROI's size
      {"-20 -8 40 40", {0, 0, 55, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engineBox);
    // Each case sets its own box, and each call to Image() adds a fresh image that is freed at
    // tear-down.
    FakeSetText("face.box", c.engineBox);
    FaceRecord record{};
    int32_t found = 0;
    ASSERT_EQ(TqDetectFaceEx(mgr_, Image(TQ_IMAGE_COLOR), nullptr, &record, &found, nullptr, nullptr, nullptr, nullptr,
                             nullptr),
              TQ_OK);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::vector<int32_t>(record.values, record.values + 4), std::vector<int32_t>(c.box, c.box + 4));
  }
}

TEST_F(FaceTest, RecordAndBoxCarryTheEngineValuesInTheirPlaces) {
  FaceRecord record{};
  int32_t found = 0;
  ASSERT_EQ(TqDetectFaceEx(mgr_, Image(TQ_IMAGE_COLOR), nullptr, &record, &found, nullptr, nullptr, nullptr, nullptr,
                           nullptr),
            TQ_OK);
  // The first four equal the enlarged box of the case "10 20 50 80" above, so they are the fake's
  // default box. The rest are the fake's values in the record's slots, with -1 in slots 15 and 16
  // and 0 in the last.
  const std::vector<int32_t> expected = {0,   5,   60,  95,  112, 113, 114, 104, 105, 106,
                                         107, 108, 109, 110, 111, -1,  -1,  115, 0};
  EXPECT_EQ(std::vector<int32_t>(record.values, record.values + 19), expected);
  FaceBox box{};
  ASSERT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, &box, nullptr, nullptr), TQ_OK);
  // The single-face call fills a FaceBox with the same first seven values as the record.
  EXPECT_EQ(std::vector<int32_t>(box.values, box.values + 7), std::vector<int32_t>(expected.begin(), expected.begin() + 7));
}

TEST_F(FaceTest, NoSingleFaceLeavesEveryOutputUntouched) {
  // Both zero faces and two faces count as no single face.
  for (int64_t faces : {0, 2}) {
    FakeSetInt("face.count", faces);
    FaceRecord record{};
    record.values[0] = 77;
    int32_t found = 5, live = 5;
    // A marker pointer that is only compared afterwards, to show the output was not written.
    TqBuffer feature = reinterpret_cast<TqBuffer>(0x1);
    EXPECT_EQ(TqDetectFaceEx(mgr_, Image(TQ_IMAGE_COLOR), nullptr, &record, &found, nullptr, nullptr, &feature,
                             nullptr, &live),
              TQ_E_NOT_FOUND);
    EXPECT_EQ(record.values[0], 77);
    EXPECT_EQ(found, 5);
    EXPECT_EQ(live, 5);
    EXPECT_EQ(feature, reinterpret_cast<TqBuffer>(0x1));
    FaceBox box{};
    box.values[0] = 66;
    // The grey path gives the same refusal as the colour path.
    EXPECT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_GRAY), nullptr, &box, nullptr, nullptr), TQ_E_NOT_FOUND);
    EXPECT_EQ(box.values[0], 66);
  }
}

TEST_F(FaceTest, AGreyImageIsDetectedInColourOverItsRoi) {
  FaceBox box{};
  ASSERT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_GRAY, 42), nullptr, &box, nullptr, nullptr), TQ_OK);
  // The fake logs the size it was handed and a pixel value. Here that is the ROI's 200 x 100, not
  // the 300 x 200 image, and the grey fill 42 carried into colour.
  EXPECT_EQ(FakeLogEntry(0), std::string("detect 200 100 42"));
}

TEST_F(FaceTest, FoundFlagsComeOnlyWithTheirRecords) {
  TqImage second = Image(TQ_IMAGE_COLOR);
  // 9, 55 and the 0x1 pointer below are markers used to see which outputs get written.
  int32_t found1 = 9, found2 = 9;
  FaceRecord record2{};
  record2.values[0] = 55;
  TqBuffer feature2 = reinterpret_cast<TqBuffer>(0x1);
  // No record 1; a second image but no live flag: the second image is not used.
  ASSERT_EQ(TqDetectFaceEx(mgr_, Image(TQ_IMAGE_COLOR), second, nullptr, &found1, &record2, &found2, nullptr,
                           &feature2, nullptr),
            TQ_OK);
  // found1 is set to 0 even though no record 1 was asked for.
  EXPECT_EQ(found1, 0);
  EXPECT_EQ(found2, 0);
  EXPECT_EQ(record2.values[0], 55);
  EXPECT_EQ(feature2, nullptr);
  // Only the first image reaches the engine.
  EXPECT_EQ(FakeLogCount("detect"), 1u);
}

TEST_F(FaceTest, LivenessWithAndWithoutASecondImage) {
  struct Case {
    const char* what;
    int32_t secondWidth;  // ROI width of the second image, 0 for none
    int64_t faces2, engineLive;
    int32_t live, found2;
  };
  const Case cases[] = {
      {"alone, live", 0, 1, 1, TQ_FACE_LIVE, 0},
      {"alone, not live", 0, 1, 0, TQ_FACE_NOT_LIVE, 0},
      {"pair, live", 200, 1, 1, TQ_FACE_LIVE, 1},
      {"pair, not live", 200, 1, 0, TQ_FACE_NOT_LIVE, 1},
      {"second of another size", 150, 1, 1, TQ_FACE_LIVE_NOT_JUDGED, 0},
      {"no face in the second", 200, 0, 1, TQ_FACE_LIVE_NOT_JUDGED, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh manager for each case, then a reset, so that this case's face.count2 and face.live
    // apply and the log starts empty.
    TqDestroyFaceMgr(mgr_);
    ASSERT_EQ(TqCreateFaceMgr(TQ_CLSID_FACE_MGR, &mgr_), TQ_OK);
    FakeReset();
    FakeSetInt("face.count2", c.faces2);
    FakeSetInt("face.live", c.engineLive);
    // A width of 150 gives a second ROI of 150 x 100, unlike the first image's 200 x 100.
    TqImage second = c.secondWidth ? Image(TQ_IMAGE_COLOR, 3, c.secondWidth) : nullptr;
    FaceRecord record1{}, record2{};
    // found2 and live start at 7 to show they get written. found2 becomes 0 even when there is no
    // second image.
    int32_t found1 = 0, found2 = 7, live = 7;
    TqBuffer feature1 = nullptr, feature2 = nullptr;
    ASSERT_EQ(TqDetectFaceEx(mgr_, Image(TQ_IMAGE_COLOR), second, &record1, &found1, &record2, &found2, &feature1,
                             &feature2, &live),
              TQ_OK);
    EXPECT_EQ(live, c.live);
    EXPECT_EQ(found1, 1);
    EXPECT_EQ(found2, c.found2);
    // A second feature is made only when the second image gives a face.
    EXPECT_EQ(feature2 != nullptr, c.found2 == 1);
    EXPECT_NE(feature1, nullptr);
    if (feature1) TqDestroyBuffer(feature1);
    if (feature2) TqDestroyBuffer(feature2);
  }
}

TEST_F(FaceTest, FeaturesAndTheirSimilarity) {
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, nullptr, &feature, nullptr), TQ_OK);
  ASSERT_NE(feature, nullptr);
  uint32_t size = 0;
  TqGetBufferSize(feature, &size);
  // A detected feature is 8 bytes; the 7-byte buffer below is one short of that.
  EXPECT_EQ(size, 8u);

  struct Case {
    int64_t engine;
    TqResult result;
    double similarity;
  };
  // Engine compare results and the similarity each must give. The failing ones leave similarity at
  // its starting -5.
  const Case cases[] = {
      {50, TQ_OK, 0.72},   {100, TQ_OK, 1.0},          {0, TQ_OK, 0.0},          {87, TQ_OK, 0.969528},
      {0x164, TQ_OK, 1.0},  // only the lowest byte (100) counts
      {-1, TQ_E_DEVICE, -5}, {255, TQ_E_DEVICE, -5},
  };
  for (const Case& c : cases) {
    FakeSetInt("face.compare", c.engine);
    double similarity = -5;
    EXPECT_EQ(TqGetFaceFeatureSimilarity(mgr_, feature, feature, &similarity), c.result) << c.engine;
    EXPECT_NEAR(similarity, c.similarity, 1e-9) << c.engine;
  }
  TqBuffer shortFeature = nullptr;
  TqCreateBuffer(7, &shortFeature);
  double similarity = 0;
  EXPECT_EQ(TqGetFaceFeatureSimilarity(mgr_, feature, shortFeature, &similarity), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetFaceFeatureSimilarity(mgr_, feature, nullptr, &similarity), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetFaceFeatureSimilarity(mgr_, feature, feature, nullptr), TQ_E_BAD_ARGUMENT);

  // An engine that refuses the feature: a null feature with success.
  FakeSetInt("face.feature", 1);
  // A marker, to show the refused feature is written back as null.
  TqBuffer refused = reinterpret_cast<TqBuffer>(0x1);
  EXPECT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, nullptr, &refused, nullptr), TQ_OK);
  EXPECT_EQ(refused, nullptr);
  TqDestroyBuffer(shortFeature);
  TqDestroyBuffer(feature);
}

TEST_F(FaceTest, AMissingCompareEntryIsAFailureNotAScore) {
  // The default start is torn down so the SDK can start again on the "nocompare" variant.
  TqDestroyFaceMgr(mgr_);
  TqDeinitSdk();
  Start("nocompare");
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, nullptr, &feature, nullptr), TQ_OK);
  double similarity = -1;
  EXPECT_EQ(TqGetFaceFeatureSimilarity(mgr_, feature, feature, &similarity), TQ_E_NO_LIBRARY);
  // A failed compare leaves the output unchanged.
  EXPECT_EQ(similarity, -1);
  TqDestroyBuffer(feature);
}

TEST_F(FaceTest, LifeCycleSelectionAndSeveralFaces) {
  TqFaceMgr again = nullptr;
  ASSERT_EQ(TqCreateFaceMgr(nullptr, &again), TQ_OK);
  // A second create hands back the same handle and does not start the engine again.
  EXPECT_EQ(again, mgr_);
  EXPECT_EQ(FakeLogCount("init"), 0u);
  TqDestroyFaceMgr(again);
  // Destroying this extra reference does not shut the engine down while mgr_ still holds one.
  EXPECT_EQ(FakeLogCount("uninit"), 0u);
  TqFaceMgr other = nullptr;
  // An unknown class id is refused and the output stays null.
  EXPECT_EQ(TqCreateFaceMgr(L"{5a1e8ef9-1792-4129-a0b7-6c0a21a769e2}", &other), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(other, nullptr);

  FaceBox boxes[64];
  int32_t count = 0;
  // Multi-face detection returns TQ_E_FAILED here, both with a box array and with every output
  // null.
  EXPECT_EQ(TqDetectMultiFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, boxes, nullptr, nullptr, &count), TQ_E_FAILED);
  EXPECT_EQ(TqDetectMultiFaceEx(mgr_, Image(TQ_IMAGE_COLOR), nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                nullptr),
            TQ_E_FAILED);
  EXPECT_EQ(TqDetectFace(mgr_, nullptr, nullptr, nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);

  TqDestroyFaceMgr(mgr_);
  // The last destroy shuts the engine down once.
  EXPECT_EQ(FakeLogCount("uninit"), 1u);
  FaceBox box{};
  // The stale handle finds no face after that.
  EXPECT_EQ(TqDetectFace(mgr_, Image(TQ_IMAGE_COLOR), nullptr, &box, nullptr, nullptr), TQ_E_NOT_FOUND);
  // Cleared so that TearDown does not destroy it again.
  mgr_ = nullptr;

  // With face.init set to 1 the fake refuses to start, and creation reports it.
  FakeSetInt("face.init", 1);
  EXPECT_EQ(TqCreateFaceMgr(nullptr, &other), TQ_E_NOT_INITIALISED);
  TqDeinitSdk();
  // Points the library at the test folder, where no engine lies.
  recotest::WriteLibPaths({{"FaceMgr4", tqtest::TestDir()}});
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  EXPECT_EQ(TqCreateFaceMgr(nullptr, &other), TQ_E_NO_LIBRARY);
}

}  // namespace
