// What the reader families share, driven through the sdtapi family (several
// readers at once): family selection, device indexes through hot-plug,
// threads, the detect and read loops and delivery.
#include <gtest/gtest.h>

#include <thread>

#include "ReaderTestSupport.h"
#include "crt288x/FakeCrt288x.h"
#include "identity/readers/IdReader.h"
#include "sdtapi/FakeSdtapi.h"
#include "support/NotAFile.h"
#include "termb_idreader/FakeTermbIdReader.h"
#include "zovuderi/FakeZOvuderi.h"

namespace {

using idtest::Delivery;
using idtest::Family;
using idtest::Layout;

class IdReaderTest : public idtest::ReaderTest {
 protected:
  // Places a card on the fake port with 1024-byte photo and fingerprint blocks; without
  // fingerprints the block is null and its length 0.
  void PlaceCard(int port, bool fingerprints = true) {
    const idtest::TextBlock text = idtest::ResidentBlock({});
    const std::vector<uint8_t> photo = idtest::PhotoBlock(), prints = idtest::FingerprintBlock();
    FakeSdt_PlaceCard(port, text.data(), photo.data(), 1024, fingerprints ? prints.data() : nullptr,
                      fingerprints ? 1024 : 0);
  }
  // Pumps events until the reader's device was polled `cycles` more times.
  void PumpCycles(int port, size_t cycles) {
    // Counts the polls so far, then pumps until that count has grown by cycles.
    const std::string call = "SDT_StartFindIDCard " + std::to_string(port) + "\n";
    const size_t start = Count(FakeSdt_CallLog(), call);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return Count(FakeSdt_CallLog(), call) >= start + cycles; }));
  }
  TqIdReader MakeReader(int32_t index) {
    TqIdReader reader = nullptr;
    // The reader belongs to the caller, who must destroy it.
    EXPECT_EQ(TqCreateIdReader(manager_, index, &reader), TQ_OK);
    return reader;
  }
};

TEST_F(IdReaderTest, FamilySelectionTakesTheFirstThatAnswers) {
  struct Case {
    const char* what;
    Layout sdtapi;
    int zovuderiPort, sdtapiPort;
    TqResult result;
    int32_t count;
  };
  // Each case lays out the sdtapi library one way and attaches ZOvuderi and sdtapi at the given
  // ports, 0 meaning none. A missing library or decoder gives TQ_E_NO_LIBRARY; no device, or a
  // library lacking entry points, gives TQ_E_NOT_INITIALISED.
  const Case cases[] = {
      {"nothing attached", Layout::kPresent, 0, 0, TQ_E_NOT_INITIALISED, 0},
      {"no sdtapi library", Layout::kMissing, 0, 0, TQ_E_NO_LIBRARY, 0},
      {"no decoder beside sdtapi", Layout::kMissingDecoder, 0, 3, TQ_E_NO_LIBRARY, 0},
      {"sdtapi without entry points", Layout::kBareVendor, 0, 3, TQ_E_NOT_INITIALISED, 0},
      {"sdtapi reader", Layout::kPresent, 0, 3, TQ_OK, 1},
      {"ZOvuderi comes first", Layout::kPresent, 1001, 3, TQ_OK, 1},
  };
  for (const Case& c : cases) {
    idtest::LayOutLibraries({{Family::kSdtapi, c.sdtapi}});
    FakeHd_Attach(c.zovuderiPort);
    // Port 3 is detached first so each case starts from nothing attached.
    FakeSdt_Detach(3);
    if (c.sdtapiPort) FakeSdt_Attach(c.sdtapiPort);
    // The output is seeded with a marker, and on failure it must be left untouched.
    TqIdReaderMgr manager = reinterpret_cast<TqIdReaderMgr>(0x1);
    EXPECT_EQ(TqCreateIdReaderMgr(nullptr, nullptr, &manager), c.result) << c.what;
    if (c.result != TQ_OK) {
      EXPECT_EQ(manager, reinterpret_cast<TqIdReaderMgr>(0x1)) << c.what;
      continue;
    }
    int32_t count = -1;
    EXPECT_EQ(TqGetIdReaderCount(manager, &count), TQ_OK);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(TqDestroyIdReaderMgr(manager), TQ_OK) << c.what;
  }
  // The ZOvuderi manager was the one opened in the last case.
  EXPECT_NE(std::string(FakeHd_CallLog()).find("HD_InitComm 1001"), std::string::npos);
  // A null output is refused.
  EXPECT_EQ(TqCreateIdReaderMgr(nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

// A FIFO, directory, socket or link loop in place of the vendor library
// (the loader would wait for ever on the FIFO): the family counts it as
// missing, and the log names what is there.
TEST_F(IdReaderTest, AVendorLibraryThatIsNoRegularFileCountsAsMissingAndIsLogged) {
  for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile) {
    SCOPED_TRACE(tqtest::NameOf(kind));
    idtest::LayOutLibraries({{Family::kSdtapi, Layout::kPresent}});
    const std::string vendor = idtest::VendorLibraryPath(Family::kSdtapi);
    ASSERT_TRUE(tqtest::PlaceNotAFile(kind, vendor));
    TqIdReaderMgr manager = nullptr;
    // The watch records whether the FIFO was opened; Finish returning true would mean the load
    // blocked on it.
    tqtest::FifoWatch watch(vendor);
    EXPECT_EQ(TqCreateIdReaderMgr(nullptr, nullptr, &manager), TQ_E_NO_LIBRARY);
    EXPECT_FALSE(watch.Finish()) << "the load waited on it";
    EXPECT_EQ(manager, nullptr);
    // The log must name the library file and what was found in its place, using the text RefusalOf
    // gives for that kind.
    const std::string found = tqtest::RefusalOf(kind);
    const std::string log = idtest::LogText();
    EXPECT_NE(log.find("libsdtapi.so: "), std::string::npos) << log;
    EXPECT_NE(log.find(found), std::string::npos) << log;
  }
}

// Three readers; the middle one goes, then the first.
TEST_F(IdReaderTest, RemovalReportsTheOldIndexThenRenumbers) {
  // Three sdtapi ports, so three readers at indexes 0, 1 and 2.
  for (int port : {2, 5, 1001}) FakeSdt_Attach(port);
  for (const char* name : {"a", "b", "c"}) Plug(name);
  ASSERT_EQ(CreateManager(), TQ_OK);
  ASSERT_EQ(presence_.size(), 3u);  // reported from inside the create
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(presence_[static_cast<size_t>(i)].index, i);
    EXPECT_EQ(presence_[static_cast<size_t>(i)].event, TQ_DEVICE_ARRIVED);
  }
  TqIdReader readers[3] = {MakeReader(0), MakeReader(1), MakeReader(2)};
  std::vector<int32_t> seenInCallback;
  // The callback reads every reader's index while the removal is being reported.
  onPresence_ = [&](int32_t, int32_t) {
    for (TqIdReader reader : readers) {
      int32_t index = 99;
      TqGetIdReaderIndex(reader, &index);
      seenInCallback.push_back(index);
    }
  };

  FakeSdt_Detach(5);
  Unplug("b");
  ASSERT_TRUE(WaitForPresence(4));
  EXPECT_EQ(presence_[3].index, 1);
  EXPECT_EQ(presence_[3].event, TQ_DEVICE_REMOVED);
  // Inside the callback the indexes are still the old 0, 1 and 2; renumbering happens only after
  // it returns.
  EXPECT_EQ(seenInCallback, (std::vector<int32_t>{0, 1, 2}));
  std::vector<int32_t> indexes;
  for (TqIdReader reader : readers) {
    int32_t index = 99;
    TqGetIdReaderIndex(reader, &index);
    indexes.push_back(index);
  }
  // Afterwards the removed reader holds -1 and the third moves down from 2 to 1.
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, -1, 1}));
  int32_t count = 0;
  EXPECT_EQ(TqGetIdReaderCount(manager_, &count), TQ_OK);
  EXPECT_EQ(count, 2);
  // The removed device's port is closed.
  EXPECT_NE(std::string(FakeSdt_CallLog()).find("SDT_ClosePort 5"), std::string::npos);

  onPresence_ = nullptr;
  FakeSdt_Detach(2);
  Unplug("a");
  ASSERT_TRUE(WaitForPresence(5));
  // The first device is reported at its index 0, and the last reader moves down to 0.
  EXPECT_EQ(presence_[4].index, 0);
  indexes.clear();
  for (TqIdReader reader : readers) {
    int32_t index = 99;
    TqGetIdReaderIndex(reader, &index);
    indexes.push_back(index);
  }
  EXPECT_EQ(indexes, (std::vector<int32_t>{-1, -1, 0}));
  TqIdReader none = nullptr;
  // With one device left, index 1 no longer exists.
  EXPECT_EQ(TqCreateIdReader(manager_, 1, &none), TQ_E_BAD_ARGUMENT);
  for (TqIdReader reader : readers) EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

// The callback may destroy the reader of the device that went, and the
// manager itself once no reader is left.
TEST_F(IdReaderTest, CallbackMayDestroyReadersAndTheManager) {
  for (int port : {1, 2}) FakeSdt_Attach(port);
  Plug("a");
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader first = MakeReader(0), second = MakeReader(1);
  // Each report destroys one reader, first then second, and the cleared reference makes the next
  // call pick the other one.
  onPresence_ = [&](int32_t, int32_t) {
    TqIdReader& gone = first ? first : second;
    EXPECT_EQ(TqDestroyIdReader(gone), TQ_OK);
    gone = nullptr;
  };
  FakeSdt_Detach(1);
  FakeSdt_Detach(2);
  Unplug("a");
  ASSERT_TRUE(WaitForPresence(4));
  EXPECT_EQ(presence_[2].index, 0);
  EXPECT_EQ(presence_[3].index, 0);  // the second device had moved down to 0
  // On the next arrival the callback destroys the manager itself, which is allowed because no
  // reader is left.
  onPresence_ = [&](int32_t, int32_t) {
    EXPECT_EQ(TqDestroyIdReaderMgr(manager_), TQ_OK);
    manager_ = nullptr;
  };
  FakeSdt_Attach(3);
  FakeSdt_Attach(4);
  Plug("b");
  ASSERT_TRUE(WaitForPresence(5));
  tqtest::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(presence_.size(), 5u);  // nothing more after the manager went
  EXPECT_EQ(manager_, nullptr);
}

TEST_F(IdReaderTest, ArrivalsAreReportedOnceAfterTheLastNotice) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  ASSERT_EQ(presence_.size(), 1u);
  // Two ports attach and three notices arrive, one of them from an unwatched subsystem; the
  // arrivals must be reported once, after the notices.
  FakeSdt_Attach(1002);
  FakeSdt_Attach(9);
  Plug("x");
  Plug("y", "tty");  // another subsystem: not watched by this family
  Plug("z");
  ASSERT_TRUE(WaitForPresence(3));
  // Pumping a while longer shows there are no duplicate reports.
  tqtest::PumpFor(std::chrono::milliseconds(100));
  ASSERT_EQ(presence_.size(), 3u);
  EXPECT_EQ(presence_[1].index, 1);  // port 9 before port 1002
  EXPECT_EQ(presence_[2].index, 2);
  // A listed port is not opened again.
  EXPECT_EQ(Count(FakeSdt_CallLog(), "SDT_OpenPort 1\n"), 2u);  // the probe and the first rescan
}

TEST_F(IdReaderTest, OnlyTheCreatingThreadDrivesReadersAndManagers) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  Delivery delivery;
  std::thread other([&] {
    // From another thread, every call that starts, stops or destroys is refused.
    EXPECT_EQ(TqStartDetectIdCard(reader, &Delivery::OnDetect, &delivery), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqStopDetectIdCard(reader), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqStopReadIdCard(reader), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqDestroyIdReader(reader), TQ_E_WRONG_THREAD);
    EXPECT_EQ(TqDestroyIdReaderMgr(manager_), TQ_E_WRONG_THREAD);
    // Reads on demand and queries work from any thread.
    int32_t index = -5;
    EXPECT_EQ(TqGetIdReaderIndex(reader, &index), TQ_OK);
    EXPECT_EQ(index, 0);
  });
  other.join();
  EXPECT_EQ(TqStartDetectIdCard(reader, &Delivery::OnDetect, &delivery), TQ_OK);
  // A reader that is still open keeps the manager from being destroyed.
  EXPECT_EQ(TqDestroyIdReaderMgr(manager_), TQ_E_CHILDREN_OPEN);
  int32_t count = 0;
  EXPECT_EQ(TqGetIdReaderCount(manager_, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
  EXPECT_EQ(TqDestroyIdReaderMgr(manager_), TQ_OK);
  manager_ = nullptr;
}

TEST_F(IdReaderTest, OneLoopAtATime) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  Delivery delivery;
  // A null callback is refused.
  EXPECT_EQ(TqStartDetectIdCard(reader, nullptr, &delivery), TQ_E_BAD_ARGUMENT);
  // Stopping a loop that never started still succeeds.
  EXPECT_EQ(TqStopDetectIdCard(reader), TQ_OK);
  EXPECT_EQ(TqStartDetectIdCard(reader, &Delivery::OnDetect, &delivery), TQ_OK);
  // While the detect loop runs, starting it again or starting the read loop reports busy.
  EXPECT_EQ(TqStartDetectIdCard(reader, &Delivery::OnDetect, &delivery), TQ_E_BUSY);
  EXPECT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_E_BUSY);
  EXPECT_EQ(TqStopReadIdCard(reader), TQ_OK);  // not the loop that runs
  PlaceCard(1);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return delivery.detected == 1; }));
  EXPECT_EQ(TqStopDetectIdCard(reader), TQ_OK);
  // Once detect has stopped, the read loop can start, and the reader can be destroyed while it
  // runs.
  EXPECT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_OK);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(IdReaderTest, DetectReportsEachPlacementOnce) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  Delivery delivery;
  ASSERT_EQ(TqStartDetectIdCard(reader, &Delivery::OnDetect, &delivery), TQ_OK);
  // Two polls with no card give no detection.
  PumpCycles(1, 2);
  EXPECT_EQ(delivery.detected, 0);
  PlaceCard(1);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivery.detected == 1; }));
  // Five more polls with the card still in place give no second detection.
  PumpCycles(1, 5);
  EXPECT_EQ(delivery.detected, 1);
  FakeSdt_LiftCard(1);
  // Two polls let the lift be seen, so the next placement counts as a second detection.
  PumpCycles(1, 2);
  PlaceCard(1);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivery.detected == 2; }));
  PumpCycles(1, 3);
  EXPECT_EQ(delivery.detected, 2);
  // Detection never reads the card's data.
  EXPECT_EQ(Count(FakeSdt_CallLog(), "SDT_ReadBaseFPMsg"), 0u);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(IdReaderTest, ReadLoopDeliversEachPlacementOnceAndRetriesAFailedRead) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  Delivery delivery;
  ASSERT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_OK);
  FakeSdt_FailReads(1, 2);  // a card still sliding into place
  PlaceCard(1);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivery.copies.size() == 1; }));
  PumpCycles(1, 5);
  EXPECT_EQ(delivery.copies.size(), 1u);
  // Two failed reads and then a good one make three read calls.
  EXPECT_EQ(Count(FakeSdt_CallLog(), "SDT_ReadBaseFPMsg"), 3u);
  IdInfo info = delivery.copies[0];
  EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_NAME), L"张三");
  TqImage face = nullptr, front = nullptr, back = nullptr;
  TqBuffer first = nullptr, second = nullptr;
  EXPECT_EQ(TqGetIdInfoFaceImage(info, &face), TQ_OK);
  EXPECT_EQ(TqGetIdInfoPositiveImage(info, &front), TQ_OK);
  EXPECT_EQ(TqGetIdInfoNegativeImage(info, &back), TQ_OK);
  EXPECT_EQ(TqGetIdInfoFpFeature(info, &first, &second), TQ_OK);
  EXPECT_NE(face, nullptr);
  EXPECT_NE(front, nullptr);
  EXPECT_NE(back, nullptr);
  EXPECT_NE(second, nullptr);

  // A card that never reads is given up until it is placed again.
  FakeSdt_LiftCard(1);
  PumpCycles(1, 2);
  FakeSdt_FailReads(1, 1000);
  PlaceCard(1);
  // A card that keeps failing is tried five times, 3 earlier calls plus 5 making 8, and further
  // polls add none.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return Count(FakeSdt_CallLog(), "SDT_ReadBaseFPMsg") == 3u + 5u; }));
  PumpCycles(1, 5);
  EXPECT_EQ(Count(FakeSdt_CallLog(), "SDT_ReadBaseFPMsg"), 8u);
  EXPECT_EQ(delivery.copies.size(), 1u);
  // With failures cleared, lifting and placing the card again makes the read succeed.
  FakeSdt_FailReads(1, 0);
  FakeSdt_LiftCard(1);
  PumpCycles(1, 2);
  PlaceCard(1);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivery.copies.size() == 2; }));
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

// A record the worker posted is freed by the close without a callback.
TEST_F(IdReaderTest, ReadQueuedAtCloseIsFreedWithoutCallback) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  Delivery delivery;
  ASSERT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_OK);
  PlaceCard(1);
  // No events are handled meanwhile, so the record stays queued.
  for (int i = 0; i < 500 && reader->Undelivered() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(reader->Undelivered(), 1u);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
  // Pumping after the destroy shows the callback never ran.
  tqtest::PumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(delivery.copies.empty());
}

TEST_F(IdReaderTest, ReadOnDemandAndReaderIdentity) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  IdInfo info = nullptr;
  EXPECT_EQ(TqCreateIdInfo(reader, nullptr), TQ_E_BAD_ARGUMENT);
  // No card is placed, so the read fails.
  EXPECT_EQ(TqCreateIdInfo(reader, &info), TQ_E_DEVICE);
  PlaceCard(1, false);
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_ID_NUMBER), L"110101199001051234");
  // Seeded with a marker; a card read without fingerprints must leave it null.
  TqBuffer first = reinterpret_cast<TqBuffer>(0x1);
  EXPECT_EQ(TqGetIdInfoFpFeature(info, &first, nullptr), TQ_OK);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(TqDestroyIdInfo(info), TQ_OK);
  // Holders' names and numbers never reach the log.
  const std::string log = idtest::LogText();
  EXPECT_NE(log.find("ReadIdCard, Type=TQ_IDI_TYPE_IDCARD"), std::string::npos);
  EXPECT_EQ(log.find("张三"), std::string::npos);
  EXPECT_EQ(log.find("110101199001051234"), std::string::npos);

  wchar_t name[TQ_IDREADER_NAME_CHARS];
  int32_t length = 0;
  EXPECT_EQ(TqGetIdReaderName(reader, name, &length), TQ_OK);
  EXPECT_STREQ(name, L"TqIdDevice");
  // The length of 11 counts the terminator after the 10 characters.
  EXPECT_EQ(length, 11);
  // An identity filling the vendor's whole buffer, without a terminator.
  const std::string samId(48, '7');
  FakeSdt_SetSamId(samId.data(), static_cast<unsigned>(samId.size()));
  wchar_t serial[TQ_IDREADER_SERIAL_CHARS];
  EXPECT_EQ(TqGetIdReaderSerialNumber(reader, serial, &length), TQ_OK);
  EXPECT_EQ(std::wstring(serial), std::wstring(48, L'7'));
  EXPECT_EQ(length, 49);
  // A null output buffer is refused.
  EXPECT_EQ(TqGetIdReaderSerialNumber(reader, nullptr, &length), TQ_E_BAD_ARGUMENT);
  FakeSdt_Detach(1);
  // After the device detaches, the serial query fails.
  EXPECT_EQ(TqGetIdReaderSerialNumber(reader, serial, &length), TQ_E_DEVICE);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(IdReaderTest, VendorLengthsBeyondTheBlocksAreNotBelieved) {
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = MakeReader(0);
  PlaceCard(1);
  // Both reported lengths, 4096, exceed the 1024-byte blocks placed, so the face and fingerprints
  // are dropped while the text still reads.
  FakeSdt_ReportLengths(4096, 4096);
  IdInfo info = nullptr;
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  TqImage face = reinterpret_cast<TqImage>(0x1);
  TqBuffer first = reinterpret_cast<TqBuffer>(0x1);
  EXPECT_EQ(TqGetIdInfoFaceImage(info, &face), TQ_OK);
  EXPECT_EQ(TqGetIdInfoFpFeature(info, &first, nullptr), TQ_OK);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_NAME), L"张三");
  TqDestroyIdInfo(info);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(IdReaderTest, NullHandlesAndBadArguments) {
  int32_t value = 0;
  wchar_t text[64];
  EXPECT_EQ(TqDestroyIdReaderMgr(nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetIdReaderCount(nullptr, &value), TQ_E_NULL_HANDLE);
  // A null handle is reported even when the other arguments are null too, so the handle is checked
  // first.
  EXPECT_EQ(TqCreateIdReader(nullptr, 0, nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqDestroyIdReader(nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqGetIdReaderName(nullptr, text, nullptr), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqCreateIdInfo(nullptr, nullptr), TQ_E_NULL_HANDLE);
  FakeSdt_Attach(1);
  ASSERT_EQ(CreateManager(), TQ_OK);
  EXPECT_EQ(TqGetIdReaderCount(manager_, nullptr), TQ_E_BAD_ARGUMENT);
  TqIdReader reader = nullptr;
  EXPECT_EQ(TqCreateIdReader(manager_, 0, nullptr), TQ_E_BAD_ARGUMENT);
  // With one reader, both -1 and 1 are out of range, and the output stays null.
  EXPECT_EQ(TqCreateIdReader(manager_, -1, &reader), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateIdReader(manager_, 1, &reader), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(reader, nullptr);
}

}  // namespace
