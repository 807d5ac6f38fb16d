// Fingerprint matchers: selection, the zvCapacitiveAlg matcher on synthetic
// prints through the real libraries, the ID_Fpr and zkfp matchers against
// their fakes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FakeControl.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "RecognitionTestSupport.h"
#include "platform/ChildProcess.h"
#include "recognition/fingerprint/FpManager.h"
#include "support/NotAFile.h"
#include "support/TestEnv.h"

namespace {

using recotest::FakeFolder;

// Each test chooses which engines the SDK can find and creates managers through Create, so that
// TearDown destroys them before the SDK is deinitialised.
class FingerprintTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeReset(); }
  void TearDown() override {
    // Every handle recorded by Create is destroyed before deinit.
    for (TqFpMgr mgr : made_) TqDestroyFpMgr(mgr);
    TqDeinitSdk();
  }

  // Settings naming where each engine lies ("" for nowhere), then start-up.
  void Start(const std::string& own, const std::string& idFpr, bool zkfpStarts = true) {
    const std::string nowhere = tqtest::TestDir() + "/nowhere";
    // An empty path maps to a folder that does not exist, so that engine is not found. zkfp has no
    // path here; whether it starts depends on the fake value zkfp.db.
    recotest::WriteLibPaths({{"FpMgr", own.empty() ? nowhere : own}, {"FpMgr2", idFpr.empty() ? nowhere : idFpr}});
    FakeSetInt("zkfp.db", zkfpStarts ? 1 : 0);
    ASSERT_EQ(TqInitSdk(), TQ_OK);
  }

  TqFpMgr Create(const wchar_t* classId) {
    TqFpMgr mgr = nullptr;
    EXPECT_EQ(TqCreateFpMgr(classId, &mgr), TQ_OK);
    // A failed create is not recorded, so TearDown never destroys a null handle.
    if (mgr) made_.push_back(mgr);
    return mgr;
  }

  // The own matcher is the real library from the build's binary folder; ID_Fpr is a fake.
  static std::string OwnFolder() { return tqtest::BinDir(); }
  static std::string IdFprFolder() { return FakeFolder("idfpr/lib"); }

  std::vector<TqFpMgr> made_;
};

TqImage FingerImage(const fpsynth::SensorImage& pixels) {
  TqImage image = nullptr;
  // 152 x 200 grey pixels of one byte each, with a 152-byte stride and rows top-down.
  EXPECT_EQ(TqCreateImageFromRawData(pixels.data(), 152, 200, 152, TQ_IMAGE_GRAY, TQ_ROWS_TOP_DOWN, &image), TQ_OK);
  return image;
}

// Makes a buffer of size bytes, all set to fill, for short or dummy features.
TqBuffer Buffer(size_t size, uint8_t fill) {
  TqBuffer buffer = nullptr;
  TqCreateBuffer(static_cast<uint32_t>(size), &buffer);
  unsigned char* bits = nullptr;
  TqGetBufferBits(buffer, &bits);
  std::fill(bits, bits + size, fill);
  return buffer;
}

TEST_F(FingerprintTest, SelectionWithoutAClassIdTakesTheFirstEngineThatStarts) {
  struct Case {
    bool idFpr, zkfp, own;
    TqResult result;
    tq::CFpMgrImplBase* (*chosen)();
  };
  // Preference order is ID_Fpr, then zkfp, then own. A handle is the address of the chosen
  // engine's manager object, and with none found there is no handle.
  const Case cases[] = {
      {true, true, true, TQ_OK, [] { return &tq::IdFprFpManager(); }},
      {false, true, true, TQ_OK, [] { return &tq::ZkfpFpManager(); }},
      {false, false, true, TQ_OK, [] { return &tq::OwnFpManager(); }},
      {false, false, false, TQ_E_NO_LIBRARY, [] { return static_cast<tq::CFpMgrImplBase*>(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.idFpr << c.zkfp << c.own);
    FakeReset();
    Start(c.own ? OwnFolder() : "", c.idFpr ? IdFprFolder() : "", c.zkfp);
    TqFpMgr mgr = nullptr;
    EXPECT_EQ(TqCreateFpMgr(nullptr, &mgr), c.result);
    EXPECT_EQ(reinterpret_cast<void*>(mgr), static_cast<void*>(c.chosen()));
    if (mgr) TqDestroyFpMgr(mgr);
    // Deinit so that the next case's Start reads new paths.
    TqDeinitSdk();
  }
}

TEST_F(FingerprintTest, ClassIdsAndEngineStartFailures) {
  Start(OwnFolder(), IdFprFolder());
  // An explicit class id picks its engine whatever the preference order.
  EXPECT_EQ(reinterpret_cast<void*>(Create(TQ_CLSID_FP_MGR_OWN)), static_cast<void*>(&tq::OwnFpManager()));
  EXPECT_EQ(reinterpret_cast<void*>(Create(TQ_CLSID_FP_MGR_ZKFP)), static_cast<void*>(&tq::ZkfpFpManager()));
  EXPECT_EQ(reinterpret_cast<void*>(Create(TQ_CLSID_FP_MGR_ID_FPR)), static_cast<void*>(&tq::IdFprFpManager()));
  TqFpMgr mgr = nullptr;
  EXPECT_EQ(TqCreateFpMgr(L"{07ee3f48-4ea2-46c6-878d-e4b9d266af80}", &mgr), TQ_E_BAD_ARGUMENT);
  // A class id of another kind of manager is refused as well.
  EXPECT_EQ(TqCreateFpMgr(TQ_CLSID_BARCODE_MGR, &mgr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(mgr, nullptr);
  for (TqFpMgr m : made_) TqDestroyFpMgr(m);
  made_.clear();
  // Destroying the three managers logs "end" and "free" once each.
  EXPECT_EQ(FakeLogCount("end"), 1u);
  EXPECT_EQ(FakeLogCount("free"), 1u);

  // Engine start is checked at creation, so a failing begin or zkfp.db gives TQ_E_NOT_INITIALISED
  // even though TqInitSdk succeeded.
  FakeSetInt("idfpr.begin", 0);
  EXPECT_EQ(TqCreateFpMgr(TQ_CLSID_FP_MGR_ID_FPR, &mgr), TQ_E_NOT_INITIALISED);
  FakeSetInt("zkfp.db", 0);
  EXPECT_EQ(TqCreateFpMgr(TQ_CLSID_FP_MGR_ZKFP, &mgr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(mgr, nullptr);
}

// A FIFO, directory, socket or link loop in place of the engine library
// (the loader would wait for ever on the FIFO): 18 and a log line naming it.
TEST_F(FingerprintTest, AnEngineThatIsNoRegularFileGives18AndALogLine) {
  const std::string folder = tqtest::TestDir() + "/not-a-file/";
  std::filesystem::create_directories(folder);
  const std::string engine = folder + "libID_Fpr.so";
  for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile) {
    SCOPED_TRACE(tqtest::NameOf(kind));
    ASSERT_TRUE(tqtest::PlaceNotAFile(kind, engine));
    recotest::WriteLibPaths({{"FpMgr2", folder}});
    // The SDK log goes to a file that is read back below.
    const std::string log = recotest::LogToFile();
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    TqFpMgr mgr = nullptr;
    // The test takes a true result from Finish as meaning the load opened the path and waited on
    // it.
    tqtest::FifoWatch watch(engine);
    EXPECT_EQ(TqCreateFpMgr(TQ_CLSID_FP_MGR_ID_FPR, &mgr), TQ_E_NO_LIBRARY);
    EXPECT_FALSE(watch.Finish()) << "the load waited on it";
    EXPECT_EQ(mgr, nullptr);
    // The reason each kind of path should show in the log line.
    const std::string found = tqtest::RefusalOf(kind);
    const std::string text = platformtest::ReadFile(log);
    EXPECT_NE(text.find("cannot load " + engine + ": "), std::string::npos) << text;
    EXPECT_NE(text.find(found), std::string::npos) << text;
    // Deinit so that the next kind starts from fresh settings.
    TqDeinitSdk();
  }
}

TEST(FingerprintLevel, ThresholdToLevel) {
  // Bands: up to 0.2 gives 1, 0.21 to 0.41 gives 2, 0.42 to 0.6 gives 3, 0.63 to 0.83 gives 4, and
  // 0.84 or more gives 5.
  const std::pair<double, int32_t> cases[] = {{0.0, 1},  {0.2, 1},  {0.21, 2}, {0.41, 2}, {0.42, 3}, {0.6, 3},
                                              {0.63, 4}, {0.83, 4}, {0.84, 5}, {0.9, 5},  {1.0, 5},
                                              // Outside [0, 1] never gives a laxer or an unknown level.
                                              {-0.1, 1}, {1.5, 5},  {NAN, 5}};
  for (const auto& [threshold, level] : cases) EXPECT_EQ(tq::MatchLevel(threshold), level) << threshold;
}

TEST_F(FingerprintTest, OwnMatcherMatchesOneFingerAndRefusesAnother) {
  Start(OwnFolder(), "");
  TqFpMgr mgr = Create(TQ_CLSID_FP_MGR_OWN);
  // Seeds 11 and 29 give two different fingers. The second impression of the first finger is
  // turned 4 degrees and moved 3 pixels.
  const fpsynth::MasterPrint finger = fpsynth::RandomMasterPrint(11);
  const fpsynth::MasterPrint other = fpsynth::RandomMasterPrint(29);
  fpsynth::ImpressionParams shifted = fpsynth::CleanImpression();
  shifted.rotationDegrees = 4;
  shifted.shiftX = 3;
  TqImage first = FingerImage(fpsynth::RenderImpression(finger, fpsynth::CleanImpression(), 1));
  TqImage second = FingerImage(fpsynth::RenderImpression(finger, shifted, 2));
  TqImage stranger = FingerImage(fpsynth::RenderImpression(other, fpsynth::CleanImpression(), 3));

  TqBuffer template1 = nullptr, feature2 = nullptr, feature3 = nullptr;
  int32_t quality = 0;
  ASSERT_EQ(TqDetectFp(mgr, first, &quality, &template1), TQ_OK);
  // A clean impression scores 100 and gives a 344-byte template.
  EXPECT_EQ(quality, 100);
  ASSERT_NE(template1, nullptr);
  uint32_t size = 0;
  TqGetBufferSize(template1, &size);
  EXPECT_EQ(size, 344u);
  ASSERT_EQ(TqDetectFp(mgr, second, nullptr, &feature2), TQ_OK);
  ASSERT_EQ(TqDetectFp(mgr, stranger, nullptr, &feature3), TQ_OK);
  ASSERT_NE(feature2, nullptr);
  ASSERT_NE(feature3, nullptr);

  int32_t match = -1;
  // The turned impression matches at 0.6; the other finger fails even at 0.2.
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, feature2, 0.6, &match), TQ_OK);
  EXPECT_EQ(match, 1);
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, feature3, 0.2, &match), TQ_OK);
  EXPECT_EQ(match, 0);
  // The library refuses a feature equal to the template's first record.
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, template1, 0.2, &match), TQ_OK);
  EXPECT_EQ(match, 0);

  double similarity = -1;
  EXPECT_EQ(TqGetFpFeatureSimilarity(mgr, template1, feature2, &similarity), TQ_OK);
  // The test expects 0.0 from this matcher even for the pair it matched above.
  EXPECT_EQ(similarity, 0.0);

  // Thresholds outside [0, 1], and NaN, are refused before any compare.
  for (double bad : {-0.1, 1.5, double(NAN)})
    EXPECT_EQ(TqCompareFpFeature(mgr, template1, feature2, bad, &match), TQ_E_BAD_ARGUMENT) << bad;
  // A 100-byte feature, far shorter than the 344-byte template.
  TqBuffer shortFeature = Buffer(100, 'A');
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, shortFeature, 0.5, &match), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, nullptr, 0.5, &match), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCompareFpFeature(mgr, template1, feature2, 0.5, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDetectFp(mgr, nullptr, &quality, &feature2), TQ_E_BAD_ARGUMENT);

  for (TqBuffer b : {template1, feature2, feature3, shortFeature}) TqDestroyBuffer(b);
  for (TqImage i : {first, second, stranger}) TqDestroyImage(i);
}

TEST_F(FingerprintTest, IdFprMatcherScalesTheRoiAndMapsScores) {
  Start("", IdFprFolder());
  TqFpMgr mgr = Create(TQ_CLSID_FP_MGR_ID_FPR);
  // A colour image whose ROI is uniform 90 grey: the engine sees 256 x 360
  // pixels of 90 from corner to corner.
  TqImage image = recotest::MakeImage(300, 400, TQ_IMAGE_COLOR, 90);
  const ImageROI roi{10, 20, 210, 320};
  TqSetImageROI(image, &roi);
  // The fake's score comes back as the quality.
  FakeSetInt("idfpr.score", 77);
  int32_t quality = -1;
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqDetectFp(mgr, image, &quality, &feature), TQ_OK);
  EXPECT_EQ(quality, 77);
  ASSERT_NE(feature, nullptr);
  // The engine is started first, then quality and extract are called once each, in that order.
  EXPECT_EQ(FakeLogEntries(), (std::vector<std::string>{"begin", "quality 90 90", "extract 0 99"}));

  // When the engine declines both, the call still succeeds, with quality 0 and a null feature.
  FakeSetInt("idfpr.extract", 0);
  FakeSetInt("idfpr.quality", 0);
  TqBuffer none = reinterpret_cast<TqBuffer>(0x1);
  ASSERT_EQ(TqDetectFp(mgr, image, &quality, &none), TQ_OK);
  EXPECT_EQ(quality, 0);
  EXPECT_EQ(none, nullptr);

  struct Case {
    int64_t similarity;  // thousandths from the engine
    double threshold;
    int32_t match;
  };
  // The engine's thousandths are compared with the threshold inclusively. 600 meets 0.6 but 599
  // does not, and 0 at 0.0 and 1000 at 1.0 both match.
  for (const Case& c : {Case{600, 0.6, 1}, Case{599, 0.6, 0}, Case{0, 0.0, 1}, Case{1000, 1.0, 1}}) {
    FakeSetInt("idfpr.similarity", c.similarity);
    int32_t match = -1;
    EXPECT_EQ(TqCompareFpFeature(mgr, feature, feature, c.threshold, &match), TQ_OK);
    EXPECT_EQ(match, c.match) << c.similarity;
  }
  double similarity = 0;
  FakeSetInt("idfpr.similarity", 250);
  EXPECT_EQ(TqGetFpFeatureSimilarity(mgr, feature, feature, &similarity), TQ_OK);
  // 250 thousandths gives 0.25.
  EXPECT_NEAR(similarity, 0.25, 1e-6);
  FakeSetInt("idfpr.match", 0);
  int32_t match = -1;
  // A failing engine compare gives TQ_E_NOT_FOUND from both the compare and the similarity call.
  EXPECT_EQ(TqCompareFpFeature(mgr, feature, feature, 0.5, &match), TQ_E_NOT_FOUND);
  EXPECT_EQ(TqGetFpFeatureSimilarity(mgr, feature, feature, &similarity), TQ_E_NOT_FOUND);
  // The engine reads 512 bytes of each feature.
  TqBuffer shortFeature = Buffer(511, 0);
  EXPECT_EQ(TqCompareFpFeature(mgr, feature, shortFeature, 0.5, &match), TQ_E_BAD_ARGUMENT);
  TqDestroyBuffer(shortFeature);
  TqDestroyBuffer(feature);
  TqDestroyImage(image);
}

TEST_F(FingerprintTest, IdFprWithoutAQualityEntryReportsZero) {
  Start("", FakeFolder("idfpr/lib-noquality"));
  TqFpMgr mgr = Create(TQ_CLSID_FP_MGR_ID_FPR);
  TqImage image = recotest::MakeImage(64, 64, TQ_IMAGE_GRAY, 5);
  int32_t quality = -1;
  // A null feature output is allowed when only the quality is wanted.
  EXPECT_EQ(TqDetectFp(mgr, image, &quality, nullptr), TQ_OK);
  EXPECT_EQ(quality, 0);
  TqDestroyImage(image);
}

TEST_F(FingerprintTest, ZkfpMatcherHandsOverATemporaryBitmapAndRemovesIt) {
  // Only zkfp can start; the own and ID_Fpr engines are not found.
  Start("", "");
  TqFpMgr mgr = Create(TQ_CLSID_FP_MGR_ZKFP);
  TqImage image = recotest::MakeImage(40, 30, TQ_IMAGE_GRAY, 1);
  TqSetImageXDPI(image, 500);
  TqSetImageYDPI(image, 300);
  int32_t quality = 0;
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqDetectFp(mgr, image, &quality, &feature), TQ_OK);
  EXPECT_EQ(quality, 80);
  // Entry 1 is the extract call. Entry 2 names the temporary bitmap after a five-character prefix,
  // and that file must be gone once the call returns.
  EXPECT_EQ(FakeLogEntry(1), std::string("extract 400 1"));
  const std::string path = std::string(FakeLogEntry(2)).substr(5);
  EXPECT_FALSE(std::filesystem::exists(path));
  uint32_t size = 0;
  TqGetBufferSize(feature, &size);
  EXPECT_EQ(size, 100u);
  unsigned char* bits = nullptr;
  TqGetBufferBits(feature, &bits);
  // The 100-byte feature begins with "BM", the BMP signature.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bits), 2), "BM");

  // Failures: result 0 or below, or a template length the buffer cannot hold.
  struct Case {
    int64_t result, length;
  };
  // An engine result of 0 or -5 fails, and so does a template length of 0 or 4096.
  for (const Case& c : {Case{0, 100}, Case{-5, 100}, Case{80, 0}, Case{80, 4096}}) {
    // After the reset the temporary bitmap's path sits in entry 1.
    FakeReset();
    FakeSetInt("zkfp.extract", c.result);
    FakeSetInt("zkfp.length", c.length);
    TqBuffer untouched = reinterpret_cast<TqBuffer>(0x1);
    int32_t q = -7;
    EXPECT_EQ(TqDetectFp(mgr, image, &q, &untouched), TQ_E_FAILED);
    // On failure the outputs stay untouched, and the bitmap is removed as on success.
    EXPECT_EQ(untouched, reinterpret_cast<TqBuffer>(0x1));
    EXPECT_EQ(q, -7);
    EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(5)));
  }

  // At threshold 0.6 the engine score 600 matches and 599 does not.
  for (const auto& [score, match] : {std::pair{600, 1}, std::pair{599, 0}}) {
    FakeSetInt("zkfp.match", score);
    int32_t flag = -1;
    EXPECT_EQ(TqCompareFpFeature(mgr, feature, feature, 0.6, &flag), TQ_OK);
    EXPECT_EQ(flag, match);
  }
  // Each compare passed both features' 100-byte lengths.
  EXPECT_EQ(FakeLogCount("match 100 100"), 2u);
  double similarity = 0;
  EXPECT_EQ(TqGetFpFeatureSimilarity(mgr, feature, feature, &similarity), TQ_OK);
  // The last score set, 599, read as thousandths.
  EXPECT_DOUBLE_EQ(similarity, 0.599);
  FakeSetInt("zkfp.match", -1);
  int32_t flag = 0;
  // A negative engine score fails the compare; a threshold of 1.5 is refused before the engine is
  // asked.
  EXPECT_EQ(TqCompareFpFeature(mgr, feature, feature, 0.6, &flag), TQ_E_FAILED);
  EXPECT_EQ(TqCompareFpFeature(mgr, feature, feature, 1.5, &flag), TQ_E_BAD_ARGUMENT);
  TqDestroyBuffer(feature);
  TqDestroyImage(image);
}

TEST_F(FingerprintTest, CallsAfterTheLastDestroyFindNoEngine) {
  Start(OwnFolder(), IdFprFolder());
  TqImage image = recotest::MakeImage(64, 64, TQ_IMAGE_GRAY, 5);
  TqBuffer feature = Buffer(512, 1);
  // For each engine, one manager is created and destroyed, and its stale handle is then used.
  for (const wchar_t* id : {TQ_CLSID_FP_MGR_OWN, TQ_CLSID_FP_MGR_ID_FPR, TQ_CLSID_FP_MGR_ZKFP}) {
    TqFpMgr mgr = nullptr;
    ASSERT_EQ(TqCreateFpMgr(id, &mgr), TQ_OK);
    TqDestroyFpMgr(mgr);
    TqBuffer made = nullptr;
    int32_t match = 0;
    EXPECT_NE(TqDetectFp(mgr, image, nullptr, &made), TQ_OK);
    EXPECT_NE(TqCompareFpFeature(mgr, feature, feature, 0.5, &match), TQ_OK);
    EXPECT_EQ(made, nullptr);
  }
  int other = 0;
  // An address that is not a manager is refused.
  EXPECT_EQ(TqDestroyFpMgr(reinterpret_cast<TqFpMgr>(&other)), TQ_E_BAD_ARGUMENT);
  TqDestroyBuffer(feature);
  TqDestroyImage(image);
}

}  // namespace
