// The two THFace back-ends (reached through the SDK's internal interface,
// as no export hands them out) against the fake engines.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "FakeControl.h"
#include "RecognitionTestSupport.h"
#include "core/image/ImageRecord.h"
#include "core/objects/BufferRecord.h"
#include "recognition/face/FaceManager.h"

namespace {

// Images made during a test are collected and destroyed in TearDown, before the SDK is released.
class ThFaceTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeReset(); }
  void TearDown() override {
    for (TqImage image : images_) TqDestroyImage(image);
    TqDeinitSdk();
  }
  // Settings with further keys of section FaceMgr.
  void Start(const std::string& faceKeys = "") {
    const std::string lib = recotest::FakeFolder("thface/lib");
    recotest::WriteLibPaths({{"FaceMgr3", lib}});
    // The [FaceMgr] section is appended after FaceMgr3. Its extra keys must be CRLF-ended lines,
    // because they land inside that section.
    std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg/TqBase.ini", std::ios::app)
        << "[FaceMgr]\r\nLibPath=" << lib << "\r\n" << faceKeys;
    ASSERT_EQ(TqInitSdk(), TQ_OK);
  }
  // A colour image 100 rows high, kept for TearDown to destroy.
  const TqImageRec* Image(uint8_t fill, int32_t width = 200) {
    TqImage image = recotest::MakeImage(width, 100, TQ_IMAGE_COLOR, fill);
    images_.push_back(image);
    return image;
  }
  std::vector<TqImage> images_;
};

// Collects the distinct thread ids the fake logged as "tid <id>".
std::set<std::string> EngineThreads() {
  std::set<std::string> threads;
  for (const std::string& entry : FakeLogEntries())
    if (entry.rfind("tid ", 0) == 0) threads.insert(entry.substr(4));
  return threads;
}

TEST_F(ThFaceTest, PackedEnginesLoadOnceStartInOrderAndGoAway) {
  Start();
  tq::CFaceMgrImplBase& manager = tq::ThFaceManager();
  // The second Init starts nothing new: the log holds a single create sequence. One Uninit then
  // logs nothing, and only the second releases the engines, so Init and Uninit pair up like a
  // count.
  ASSERT_EQ(manager.Init(), TQ_OK);
  ASSERT_EQ(manager.Init(), TQ_OK);
  EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"THFI_Create 1 50 30 1 0", "THFP_Create", "THFQ_Create",
                                                        "EF_Init", "THFL_Create", "THFQ_SetParam 25 75"}));
  EXPECT_TRUE(std::filesystem::exists(recotest::EngineFolder() + "CF551D.tmp"));
  EXPECT_EQ(recotest::EngineFolderFiles().size(), 6u);
  FakeReset();
  manager.Uninit();
  EXPECT_EQ(FakeLogSize(), 0u);
  manager.Uninit();
  // The engines are released in the reverse of their creation order, and the engine folder's six
  // files go with them.
  EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"THFL_Release", "EF_Release", "THFQ_Release", "THFP_Release",
                                                        "THFI_Release"}));
  EXPECT_TRUE(recotest::EngineFolderFiles().empty());
}

TEST_F(ThFaceTest, AnEngineThatRefusesReleasesWhatStarted) {
  Start();
  // EF_Init failing releases the three engines created before it. EF itself is not released, and
  // no file is left behind.
  FakeSetInt("thface.create.EF_Init", 0);
  EXPECT_EQ(tq::ThFaceManager().Init(), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(FakeLogCount("THFQ_Release"), 1u);
  EXPECT_EQ(FakeLogCount("THFP_Release"), 1u);
  EXPECT_EQ(FakeLogCount("THFI_Release"), 1u);
  EXPECT_EQ(FakeLogCount("EF_Release"), 0u);
  EXPECT_TRUE(recotest::EngineFolderFiles().empty());
}

TEST_F(ThFaceTest, SeveralFacesAndTheCentralOneOnTheRequestThread) {
  Start();
  tq::CFaceMgrImplBase& manager = tq::ThFaceManager();
  ASSERT_EQ(manager.Init(), TQ_OK);
  FakeReset();
  // Three faces in a 200 x 100 picture; the second lies nearest the centre.
  FakeSetText("thface.faces", "0 0 40 40\n80 30 120 70\n150 50 190 90\n");
  FaceRecord records[64] = {};
  TqBufferRec* features[64] = {};
  int32_t count = 0, live = 0;
  ASSERT_EQ(manager.DetectMultiFaceEx(Image(7), nullptr, records, nullptr, features, nullptr, &count, &live), TQ_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(live, TQ_FACE_LIVE);
  const int32_t lefts[3] = {0, 70, 140};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].values[0], lefts[i]);
    EXPECT_EQ(records[i].values[17], 116);
    ASSERT_NE(features[i], nullptr);
    EXPECT_EQ(features[i]->size, 16u);
    tq::DeleteBufferRecord(features[i]);
  }
  FaceBox box{};
  TqBufferRec* feature = nullptr;
  ASSERT_EQ(manager.DetectFace(Image(7), nullptr, &box, &feature, nullptr), TQ_OK);
  EXPECT_EQ(box.values[0], 70);
  // The multi-face call extracted the face at 80, and DetectFace extracted it again, giving two
  // entries.
  EXPECT_EQ(FakeLogCount("EF_Extract 80"), 2u);
  double similarity = 0;
  FakeSetInt("thface.compare", 870);
  ASSERT_EQ(manager.GetFaceFeatureSimilarity(feature, feature, &similarity), TQ_OK);
  // The fake's 870 comes back as 0.87, that is, divided by 1000.
  EXPECT_NEAR(similarity, 0.87, 1e-6);
  tq::DeleteBufferRecord(feature);

  const std::set<std::string> threads = EngineThreads();
  // All engine calls ran on a single thread, and that thread is not the one running the test.
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::to_string(syscall(SYS_gettid))), 0u);
  FakeSetText("thface.faces", "");
  EXPECT_EQ(manager.DetectFace(Image(7), nullptr, &box, nullptr, nullptr), TQ_E_NOT_FOUND);
  manager.Uninit();
}

TEST_F(ThFaceTest, SettingsSwitchOnTheFaceChecksAndSetTheLiveThreshold) {
  struct Case {
    const char* what;
    std::string settings;
    const char* key;
    int64_t value;
    bool feature;
    int32_t live;
  };
  // Mask or occlusion filtering, blur 60 against a threshold of 50, or brightness 0 each drop the
  // feature. Blur 40 keeps it. A live value of 900 fails LiveThreshold 95, while a threshold above
  // 100 still lets 1000 count as live.
  const Case cases[] = {
      {"no checks", "", "thface.mask", 1, true, TQ_FACE_LIVE},
      {"mask filtered", "FilterMask=1\r\n", "thface.mask", 1, false, TQ_FACE_LIVE},
      {"occlusion filtered", "FilterOcclusion=1\r\n", "thface.occlusion", 2, false, TQ_FACE_LIVE},
      {"blurred", "BlurThreshold=50\r\n", "thface.blur", 60, false, TQ_FACE_LIVE},
      {"sharp enough", "BlurThreshold=50\r\n", "thface.blur", 40, true, TQ_FACE_LIVE},
      {"too dark", "BlurThreshold=50\r\n", "thface.bright", 0, false, TQ_FACE_LIVE},
      {"strict liveness", "LiveThreshold=95\r\n", "thface.live", 900, true, TQ_FACE_NOT_LIVE},
      {"threshold above 100", "LiveThreshold=150\r\n", "thface.live", 1000, true, TQ_FACE_LIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeReset();
    Start(c.settings);
    tq::CFaceMgrImplBase& manager = tq::ThFaceManager();
    ASSERT_EQ(manager.Init(), TQ_OK);
    FakeSetInt(c.key, c.value);
    TqBufferRec* feature = nullptr;
    int32_t live = 0;
    ASSERT_EQ(manager.DetectFace(Image(3), nullptr, nullptr, &feature, &live), TQ_OK);
    EXPECT_EQ(feature != nullptr, c.feature);
    EXPECT_EQ(live, c.live);
    tq::DeleteBufferRecord(feature);
    manager.Uninit();
    // The same teardown as the fixture's, so that the next case's Start writes new settings.
    for (TqImage image : images_) TqDestroyImage(image);
    images_.clear();
    TqDeinitSdk();
  }
}

TEST_F(ThFaceTest, TheFace3SetStartsWithoutPropertyAndQualityEngines) {
  Start("FilterMask=1\r\n");
  tq::CFaceMgrImplBase& manager = tq::ThFace3Manager();
  ASSERT_EQ(manager.Init(), TQ_OK);
  // The face3 set creates only three engines and makes no mask check, even with FilterMask set.
  EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"THFI_Create 1 50 30 1 0", "EF_Init", "THFL_Create"}));
  FakeSetInt("thface.mask", 1);
  TqBufferRec* feature = nullptr;
  ASSERT_EQ(manager.DetectFace(Image(3), nullptr, nullptr, &feature, nullptr), TQ_OK);
  EXPECT_NE(feature, nullptr);  // the face3 set makes no checks
  tq::DeleteBufferRecord(feature);
  FakeReset();
  manager.Uninit();
  EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"THFL_Release", "EF_Release", "THFI_Release"}));
}

}  // namespace
