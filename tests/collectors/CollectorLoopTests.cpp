// Detection loops: finger states, the hand-back between worker and callback,
// one loop at a time, and the zvCapacitiveDriver family end to end with
// synthetic prints and the real fingerprint library.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "CollectorTestSupport.h"
#include "FirRecord.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "support/TestEnv.h"

namespace coltest {
namespace {

// Every test here starts with one zv sensor attached, a manager of the zv family and collector 0
// on it, so a test only lays a print, scripts finger steps and starts a loop.
class CollectorLoopTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    // The sensor is attached before the manager is made, so index 0 exists when CreateCollector
    // asks for it; with no sensor, TqCreateFpCollector on index 0 is refused with
    // TQ_E_BAD_ARGUMENT, as the manager tests show.
    FakeZv_Attach(1);
    ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_OK);
    CreateCollector();
  }

  // Lays a touch of `master` on the sensor for the coming finger steps.
  static void Touch(const fpsynth::MasterPrint& master, const fpsynth::ImpressionParams& params, uint64_t seed) {
    // The rendered impression reaches the fake wrapped in a FIR record, and its size is narrowed
    // to unsigned for the fake's C interface.
    const std::vector<uint8_t> record = fpsynth::WrapFirRecord(fpsynth::RenderImpression(master, params, seed));
    FakeZv_Picture(record.data(), static_cast<unsigned>(record.size()));
  }

  TqResult EnableFeatures() {
    // Uses the own matcher, which OwnMatcher makes on first use, and passes this as the user
    // pointer, so OnBuffer records each report in reports_.
    return TqEnableFpCollectorGetFpFeatureDetect(collector_, OwnMatcher(), &CollectorTest::OnBuffer, this);
  }

  // The state of each recorded report, in arrival order; for the first test this begins {1, 3, 2,
  // 2, 1, 3}.
  std::vector<int32_t> States() const {
    std::vector<int32_t> states;
    for (const Report& r : reports_) states.push_back(r.state);
    return states;
  }
};

TEST_F(CollectorLoopTest, EachFingerIsReportedOnceUntilItIsLifted) {
  Touch(fpsynth::RandomMasterPrint(5), fpsynth::CleanImpression(), 1);
  Script(Family::kZv, {E, F, F, F, E, F});
  ASSERT_EQ(EnableFeatures(), TQ_OK);
  ASSERT_TRUE(WaitForReports(6));
  EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
  // Traced step by step: E reports 1 (empty), the first F reports 3 (a new finger), the next two F
  // report 2 (the same finger still down), E reports 1 and lifts it, so the last F is new again
  // and reports 3.
  const std::vector<int32_t> expected = {1, 3, 2, 2, 1, 3};
  const std::vector<int32_t> states = States();
  // The loop can run past the script before the disable returns, so there may be more than six
  // reports and only the first six are compared.
  ASSERT_GE(states.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 6), expected);
  // Only a state 3 report carries an image and a non-empty buffer; states 1 and 2 carry neither.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(reports_[i].hasImage, reports_[i].state == 3) << i;
    EXPECT_EQ(reports_[i].buffer.empty(), reports_[i].state != 3) << i;
  }
  // The script is used up: the sensor is empty from then on.
  for (size_t i = 6; i < reports_.size(); ++i) EXPECT_EQ(reports_[i].state, 1);
}

TEST_F(CollectorLoopTest, OneLoopAtATime) {
  Script(Family::kZv, {});
  // Disabling when no loop runs still returns TQ_OK.
  EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);  // nothing runs
  ASSERT_EQ(EnableFeatures(), TQ_OK);
  // While the feature loop runs, starting any other loop on the same collector is refused with
  // TQ_E_BUSY, the template loop here and the compare loop next.
  EXPECT_EQ(TqEnableFpCollectorGetFpTemplateDetect(collector_, OwnMatcher(), &CollectorTest::OnBuffer, this),
            TQ_E_BUSY);
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqCreateBuffer(16, &feature), TQ_OK);
  EXPECT_EQ(TqEnableFpCollectorCompareFpDetect(collector_, OwnMatcher(), feature, nullptr, 0.5,
                                               &CollectorTest::OnCompare, this),
            TQ_E_BUSY);
  EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
  // Once the running loop is disabled, a compare loop may start.
  EXPECT_EQ(TqEnableFpCollectorCompareFpDetect(collector_, OwnMatcher(), feature, nullptr, 0.5,
                                               &CollectorTest::OnCompare, this),
            TQ_OK);
  TqDestroyBuffer(feature);  // the loop keeps its own copy
  // With an empty script every step reads an empty sensor, so two reports arrive without any
  // touch.
  ASSERT_TRUE(WaitForReports(2));
}

TEST_F(CollectorLoopTest, EnableRefusesBadArgumentsBeforeTheThreadAndTheRunningLoop) {
  TqBuffer feature = nullptr;
  ASSERT_EQ(TqCreateBuffer(16, &feature), TQ_OK);
  TqFpMgr matcher = OwnMatcher();
  const auto compare = [&](TqFpMgr m, TqBuffer a, TqBuffer b, double threshold, FpCollectorCompareCallback cb) {
    return TqEnableFpCollectorCompareFpDetect(collector_, m, a, b, threshold, cb, this);
  };
  // A null callback is refused.
  EXPECT_EQ(compare(matcher, feature, nullptr, 0.5, nullptr), TQ_E_BAD_ARGUMENT);
  // A null matcher is refused.
  EXPECT_EQ(compare(nullptr, feature, nullptr, 0.5, &CollectorTest::OnCompare), TQ_E_BAD_ARGUMENT);
  // A compare loop with neither feature buffer given is refused.
  EXPECT_EQ(compare(matcher, nullptr, nullptr, 0.5, &CollectorTest::OnCompare), TQ_E_BAD_ARGUMENT);
  for (double bad : {-0.01, 1.01, double(NAN)})
    EXPECT_EQ(compare(matcher, nullptr, feature, bad, &CollectorTest::OnCompare), TQ_E_BAD_ARGUMENT) << bad;
  // A similarity loop with both feature buffers null is refused.
  EXPECT_EQ(TqEnableFpCollectorGetFpSimilarityDetect(collector_, matcher, nullptr, nullptr,
                                                     &CollectorTest::OnSimilarity, this),
            TQ_E_BAD_ARGUMENT);

  TqResult fromOtherThread = TQ_OK;
  // Enable and disable called from a thread other than the test's own are refused with
  // TQ_E_WRONG_THREAD; join makes the result readable afterwards.
  std::thread([&] { fromOtherThread = EnableFeatures(); }).join();
  EXPECT_EQ(fromOtherThread, TQ_E_WRONG_THREAD);
  std::thread([&] { fromOtherThread = TqDisableFpCollectorDetect(collector_); }).join();
  EXPECT_EQ(fromOtherThread, TQ_E_WRONG_THREAD);
  TqDestroyBuffer(feature);
}

// The worker makes no further report while a callback runs: at most the
// capture of the next cycle happens meanwhile.
TEST_F(CollectorLoopTest, ASlowCallbackKeepsOneReportInFlight) {
  // Ten empty steps give the worker steps to consume, so FakeZv_Pending falls by one for each
  // capture.
  Script(Family::kZv, {E, E, E, E, E, E, E, E, E, E});
  int pendingBefore = 0, pendingAfter = 0;
  onReport_ = [&](const Report&) {
    // Only the first report is slowed; later callbacks return at once, so the wait for three
    // reports ends.
    if (reports_.size() != 1) return;
    pendingBefore = FakeZv_Pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pendingAfter = FakeZv_Pending();
  };
  ASSERT_EQ(EnableFeatures(), TQ_OK);
  ASSERT_TRUE(WaitForReports(3));
  // During the 200 ms sleep at most one scripted step was consumed, so the worker waits for the
  // callback before it reports again.
  EXPECT_LE(pendingBefore - pendingAfter, 1);
}

TEST_F(CollectorLoopTest, CallbacksMayStopTheLoopOrDestroyTheCollector) {
  Script(Family::kZv, {E, E, E});
  // The callback disables its own loop from inside the report.
  onReport_ = [&](const Report&) { EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK); };
  ASSERT_EQ(EnableFeatures(), TQ_OK);
  ASSERT_TRUE(WaitForReports(1));
  // Pumping for 120 ms gives a loop that had not stopped time for a second report; there must be
  // none.
  tqtest::PumpFor(std::chrono::milliseconds(120));
  EXPECT_EQ(reports_.size(), 1u);

  // A new loop after the stop; its callback destroys the collector.
  onReport_ = [&](const Report&) {
    EXPECT_EQ(TqDestroyFpCollector(collector_), TQ_OK);
    // Cleared so TearDown does not destroy the collector a second time.
    collector_ = nullptr;
  };
  ASSERT_EQ(EnableFeatures(), TQ_OK);
  ASSERT_TRUE(WaitForReports(2));
  tqtest::PumpFor(std::chrono::milliseconds(120));
  // The destroy inside the callback ends the loop after its one report, so the count stays at two.
  EXPECT_EQ(reports_.size(), 2u);
}

TEST_F(CollectorLoopTest, ThreeTouchesEnrolledAndAFourthComparedThroughTheFingerprintLibrary) {
  const fpsynth::MasterPrint finger = fpsynth::RandomMasterPrint(11);
  const fpsynth::MasterPrint stranger = fpsynth::RandomMasterPrint(29);
  std::vector<std::vector<uint8_t>> templates;
  // Each touch is laid, reported, and lifted; the next is laid on the lift.
  const fpsynth::MasterPrint* masters[] = {&finger, &finger, &finger, &stranger};
  // The number of touches laid after the first; it reaches 3 with the stranger and stops at 4.
  size_t touch = 0;
  Touch(finger, fpsynth::CleanImpression(), 1);
  Script(Family::kZv, {F, E});
  // A state 3 report stores its template; the lift that follows (state 1) lays the next touch.
  // Example: after the first template, touch becomes 1, so the finger is laid rotated 3 degrees,
  // shifted 1 in x, with seed 2.
  onReport_ = [&](const Report& report) {
    if (report.state == 3) templates.push_back(report.buffer);
    // The templates.size() == touch + 1 check lets only the first lift after each template lay a
    // touch; further empty reports before the next finger do nothing.
    if (report.state == 1 && templates.size() == touch + 1 && ++touch < 4) {
      fpsynth::ImpressionParams params = fpsynth::CleanImpression();
      params.rotationDegrees = 3.0 * touch;
      params.shiftX = touch;
      Touch(*masters[touch], params, touch + 1);
      Script(Family::kZv, {F, E});
    }
  };
  ASSERT_EQ(TqEnableFpCollectorGetFpTemplateDetect(collector_, OwnMatcher(), &CollectorTest::OnBuffer, this), TQ_OK);
  // Four touches go through the real fingerprint library, so the wait allows up to 20 seconds.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return templates.size() == 4; }, std::chrono::seconds(20)));
  ASSERT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
  for (const auto& t : templates) ASSERT_FALSE(t.empty());

  // Copies stored template bytes into a new TqBuffer of the same size; the calls' return codes are
  // not checked.
  const auto bufferOf = [](const std::vector<uint8_t>& bytes) {
    TqBuffer buffer = nullptr;
    TqCreateBuffer(static_cast<uint32_t>(bytes.size()), &buffer);
    unsigned char* bits = nullptr;
    TqGetBufferBits(buffer, &bits);
    std::copy(bytes.begin(), bytes.end(), bits);
    return buffer;
  };
  // A fourth touch of the finger against two stored templates at a time.
  const auto compareFourth = [&](size_t a, size_t b) {
    TqBuffer featureA = bufferOf(templates[a]), featureB = bufferOf(templates[b]);
    // Clearing reports_ and onReport_ keeps the enrolment callback from laying more touches, and
    // leaves only this compare's reports.
    reports_.clear();
    onReport_ = nullptr;
    fpsynth::ImpressionParams fourth = fpsynth::CleanImpression();
    fourth.rotationDegrees = -4;
    fourth.shiftY = 2;
    Touch(finger, fourth, 9);
    Script(Family::kZv, {F});
    EXPECT_EQ(TqEnableFpCollectorCompareFpDetect(collector_, OwnMatcher(), featureA, featureB, 0.6,
                                                 &CollectorTest::OnCompare, this),
              TQ_OK);
    // The buffers are destroyed right after the enable, which relies on the loop keeping its own
    // copies.
    TqDestroyBuffer(featureA);
    TqDestroyBuffer(featureB);
    // Steps left over from the enrolment come first, as empty sensor reports.
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !reports_.empty() && reports_.back().state == 3; },
                                  std::chrono::seconds(10)));
    EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
    // If nothing arrived, a zeroed report stands in, so the expectations below fail instead of
    // calling back() on an empty vector.
    Report first = reports_.empty() ? Report{0, false, {}} : reports_.back();
    EXPECT_EQ(first.state, 3);
    EXPECT_TRUE(first.hasImage);
    return std::make_pair(first.matchA, first.matchB);
  };
  // Template 0 is the finger and template 3 the stranger, so only the first matches.
  EXPECT_EQ(compareFourth(0, 3), std::make_pair(1, 0));  // the finger, the stranger
  // Templates 1 and 2 both come from the finger, so both match.
  EXPECT_EQ(compareFourth(1, 2), std::make_pair(1, 1));
}

// The main road with a matcher whose vendor library finds its feature
// extractor beside itself through dladdr of its own code: a finished touch
// brings a feature, as that library loaded by a plain dlopen of the same
// path makes one.
TEST_F(CollectorLoopTest, AMatcherLibraryThatFindsItsExtractorBesideItselfMakesTheTouchsFeature) {
  namespace fs = std::filesystem;
  // Both libraries are copied into one folder so the matcher library and its extractor sit side by
  // side.
  const std::string folder = tqtest::TestDir() + "/id-fpr-beside/";
  fs::create_directories(folder);
  for (const char* file : {"libID_Fpr.so", "libID_FprExtract.so"})
    fs::copy_file(std::string(TQ_FAKES_DIR "/idfpr/lib-beside/") + file, folder + file, fs::copy_options::overwrite_existing);
  // SetUp's LayOut wrote TqBase.ini fresh; this appends an [FpMgr2] section pointing at the copied
  // folder.
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg/TqBase.ini", std::ios::app)
      << "[FpMgr2]\nLibPath=" << folder << "\n";
  // Stored in matcher_ so TearDown destroys it.
  ASSERT_EQ(TqCreateFpMgr(TQ_CLSID_FP_MGR_ID_FPR, &matcher_), TQ_OK);
  Touch(fpsynth::RandomMasterPrint(5), fpsynth::CleanImpression(), 1);
  Script(Family::kZv, {F});
  ASSERT_EQ(TqEnableFpCollectorGetFpFeatureDetect(collector_, matcher_, &CollectorTest::OnBuffer, this), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !reports_.empty() && reports_.back().state == 3; }));
  EXPECT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
  // A finished touch must bring a 512-byte feature through the collector.
  EXPECT_EQ(reports_.back().buffer.size(), 512u) << "a finished touch without a feature";

  // The same library file opened directly, outside the SDK, as the reference the collector's
  // result is checked against.
  void* plain = dlopen((folder + "libID_Fpr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plain, nullptr) << dlerror();
  const auto extract = reinterpret_cast<int32_t (*)(int32_t, int32_t, const unsigned char*, unsigned char*)>(
      dlsym(plain, "FP_FeatureExtract"));
  ASSERT_NE(extract, nullptr);
  // A 256 by 360 picture in which every pixel is 90, with a 512-byte feature buffer.
  std::vector<unsigned char> pixels(256 * 360, 90), feature(512);
  // The extractor returns 1 when it makes a feature.
  EXPECT_EQ(extract(0, 99, pixels.data(), feature.data()), 1) << "a plain dlopen of the same file makes a feature";
  // The test expects the last feature byte to carry the fill value 90.
  EXPECT_EQ(feature[511], 90);
  dlclose(plain);
}

}  // namespace
}  // namespace coltest
