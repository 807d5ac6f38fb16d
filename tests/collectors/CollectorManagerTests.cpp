// Choosing a family, presence and hot-plug, and the manager's life cycle.
#include <cstring>

#include "CollectorTestSupport.h"
#include "support/TestEnv.h"

namespace coltest {
namespace {

using CollectorManagerTest = CollectorTest;

// True when entry appears anywhere in the fake's call log, which is a plain substring search.
bool Called(const char* log, const char* entry) { return std::strstr(log, entry) != nullptr; }

TEST_F(CollectorManagerTest, ClassIdsChooseTheirFamilyExactly) {
  struct Case {
    const wchar_t* classId;
    const char* (*log)();
    const char* firstCall;
  };
  // Each case pairs a class id with its fake's call log and the call the family must make first
  // when it opens.
  const Case cases[] = {
      {TQ_CLSID_FP_COLLECTOR_ZV, FakeZv_CallLog, "zvGetDeviceNum"},
      {TQ_CLSID_FP_COLLECTOR_ID_FPRCAP, FakeLivescan_CallLog, "LIVESCAN_Init"},
      {TQ_CLSID_FP_COLLECTOR_ZAZ, FakeZaz_CallLog, "ZAZSetIMGLen 256 288"},
  };
  // With no sensor these three open anyway and count none.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstCall);
    ASSERT_EQ(CreateManager(c.classId), TQ_OK);
    // The first call proves the class id loaded that family and no other.
    EXPECT_TRUE(Called(c.log(), c.firstCall));
    int32_t count = -1;
    EXPECT_EQ(TqGetFpCollectorCount(manager_, &count), TQ_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(presence_.empty());
    EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
    manager_ = nullptr;
  }
  // libzkfp opens only with its reader.
  EXPECT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZKFP), TQ_E_FAILED);
  EXPECT_EQ(manager_, nullptr);
  EXPECT_TRUE(Called(FakeZkfpReader_CallLog(), "ZKFPM_Terminate"));

  // The zv log is cleared, so the empty log checked at the end proves the wrong ids loaded
  // nothing.
  FakeZv_Reset();
  // Three near-miss ids, one lowercase, one empty and one with a trailing space, are each refused;
  // the match is exact.
  for (const wchar_t* wrong : {L"{97b442b8-dc92-4b7c-89d9-49d6763df33b}", L"", L"{97B442B8-DC92-4B7C-89D9-49D6763DF33B} "})
    EXPECT_EQ(CreateManager(wrong), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(manager_, nullptr);
  EXPECT_STREQ(FakeZv_CallLog(), "");
}

TEST_F(CollectorManagerTest, ProbingTakesTheFirstFamilyWithASensorElseTheLastCode) {
  // No family has a sensor, so probing returns the code of the last family it tried and leaves
  // manager_ null.
  EXPECT_EQ(CreateManager(nullptr), TQ_E_NOT_INITIALISED);
  EXPECT_EQ(manager_, nullptr);
  // With ZAZ's library missing, the code probing returns becomes TQ_E_NO_LIBRARY.
  LayOut({{Family::kZaz, Layout::kMissing}});
  EXPECT_EQ(CreateManager(nullptr), TQ_E_NO_LIBRARY);

  FakeZaz_Attach(1);
  FakeZv_Attach(1);
  // A fresh layout with every library present, in new folders.
  LayOut({});
  ASSERT_EQ(CreateManager(nullptr), TQ_OK);
  // zvCapacitiveDriver comes before ZAZAPIt; the sensor is reported from
  // inside the call.
  EXPECT_TRUE(Called(FakeZv_CallLog(), "zvGetDeviceNum"));
  EXPECT_FALSE(Called(FakeZaz_CallLog(), "ZAZSetIMGLen"));
  ASSERT_EQ(presence_.size(), 1u);
  // The arrival is recorded as index 0 without any pumping.
  EXPECT_EQ(presence_[0], std::make_pair(0, int32_t{TQ_DEVICE_ARRIVED}));
}

TEST_F(CollectorManagerTest, AFurtherManagerOfAnOpenFamilySkipsTheDeviceCheck) {
  FakeZv_Attach(1);
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_OK);
  // The first manager is kept open apart from manager_, so the next CreateManager writes a second
  // handle and TearDown destroys only that one.
  TqFpCollectorMgr first = manager_;
  manager_ = nullptr;
  // Both sensors are detached, so the second manager has no sensor to find.
  FakeZv_Attach(0);
  FakeZaz_Attach(0);
  // Probing: the zv family is open, so its manager opens without a sensor.
  ASSERT_EQ(CreateManager(nullptr), TQ_OK);
  int32_t count = -1;
  TqGetFpCollectorCount(manager_, &count);
  EXPECT_EQ(count, 0);
  // The first manager is destroyed here; TearDown destroys the second.
  EXPECT_EQ(TqDestroyFpCollectorMgr(first), TQ_OK);
}

TEST_F(CollectorManagerTest, ArrivalIsReportedAfterTheNoticeAndRemovalBeforeTheIndexDrops) {
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_OK);
  TqFpCollector collector = nullptr;
  // With no sensor yet, index 0 is out of range and the handle stays null.
  EXPECT_EQ(TqCreateFpCollector(manager_, 0, &collector), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(collector, nullptr);

  FakeZv_Attach(1);
  Plug("hidraw");
  // The arrival comes through the hot-plug notice, so the test pumps until it is recorded.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 1; }));
  EXPECT_EQ(presence_[0], std::make_pair(0, int32_t{TQ_DEVICE_ARRIVED}));
  // With one sensor only index 0 exists; index 1 is refused.
  EXPECT_EQ(TqCreateFpCollector(manager_, 1, &collector), TQ_E_BAD_ARGUMENT);
  CreateCollector();

  int32_t indexDuringReport = 99;
  onPresence_ = [&](int32_t event) {
    // Reads the collector's index from inside the removal report, to show the report comes before
    // the index drops.
    if (event == TQ_DEVICE_REMOVED) TqGetFpCollectorIndex(collector_, &indexDuringReport);
  };
  FakeZv_Attach(0);
  Unplug();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return presence_.size() == 2; }));
  EXPECT_EQ(presence_[1], std::make_pair(0, int32_t{TQ_DEVICE_REMOVED}));
  EXPECT_EQ(indexDuringReport, 0);
  int32_t index = 99;
  EXPECT_EQ(TqGetFpCollectorIndex(collector_, &index), TQ_OK);
  // After the removal report the index is -1.
  EXPECT_EQ(index, -1);
  // A second removal notice changes nothing: the index never goes below -1.
  Plug("hidraw");
  Unplug();
  tqtest::PumpFor(std::chrono::milliseconds(50));
  TqGetFpCollectorIndex(collector_, &index);
  EXPECT_EQ(index, -1);
  // Neither the second plug nor the second unplug adds a presence report.
  EXPECT_EQ(presence_.size(), 2u);
}

TEST_F(CollectorManagerTest, TheManagerOutlivesItsCollectors) {
  FakeZv_Attach(1);
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_OK);
  CreateCollector();
  // A manager with an open collector refuses to be destroyed and stays usable: it still counts one
  // sensor.
  EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_E_CHILDREN_OPEN);
  int32_t count = 0;
  EXPECT_EQ(TqGetFpCollectorCount(manager_, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  wchar_t name[TQ_FPCOLLECTOR_NAME_CHARS];
  int32_t length = 0;
  EXPECT_EQ(TqGetFpCollectorName(collector_, name, &length), TQ_OK);
  EXPECT_STREQ(name, L"TqFpDevice");
  // The name has 10 characters, so a length of 11 counts the terminator as well.
  EXPECT_EQ(length, 11);
  EXPECT_EQ(TqDestroyFpCollector(collector_), TQ_OK);
  collector_ = nullptr;
  // With its collector gone, the manager can be destroyed.
  EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
  manager_ = nullptr;
}

TEST_F(CollectorManagerTest, LibzkfpIsPresentFromItsOpenAndUnloadsWithItsLastManager) {
  FakeZkfpReader_Attach(1);
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZKFP), TQ_OK);
  ASSERT_EQ(presence_.size(), 1u);
  EXPECT_EQ(presence_[0].second, TQ_DEVICE_ARRIVED);
  EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
  manager_ = nullptr;
  const std::string log = FakeZkfpReader_CallLog();
  // Closing the last manager frees the database, closes the device and terminates, in that order
  // and in consecutive log lines.
  EXPECT_NE(log.find("ZKFPM_DBFree\nZKFPM_CloseDevice\nZKFPM_Terminate"), std::string::npos) << log;

  struct Start {
    int init, open, database;
    TqResult result;
  };
  // Each start step fails in turn: a failed init gives TQ_E_NOT_INITIALISED, a failed open or
  // database step gives TQ_E_FAILED, and no manager is made.
  for (const Start& s : {Start{1, 0, 0, TQ_E_NOT_INITIALISED}, Start{0, 1, 0, TQ_E_FAILED},
                         Start{0, 0, 1, TQ_E_FAILED}}) {
    FakeZkfpReader_FailStart(s.init, s.open, s.database);
    EXPECT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZKFP), s.result) << s.init << s.open << s.database;
    EXPECT_EQ(manager_, nullptr);
  }
}

TEST_F(CollectorManagerTest, MissingLibrariesAndEntryPoints) {
  // zv has only an empty folder; ID_FprCap gets libbare.so linked under its library's name.
  LayOut({{Family::kZv, Layout::kMissing}, {Family::kIdFprCap, Layout::kBare}});
  // With no library file in its folder, the zv family fails with TQ_E_NO_LIBRARY.
  EXPECT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_E_NO_LIBRARY);
  // A library without its entry points opens, and never finds a sensor.
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ID_FPRCAP), TQ_OK);
  int32_t count = -1;
  TqGetFpCollectorCount(manager_, &count);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace coltest
