// What each reader family does with its vendor library: ports tried, the
// frames and commands composed here, card files, and the family's own edges.
#include <gtest/gtest.h>

#include <fstream>

#include "ReaderTestSupport.h"
#include "ch9326/FakeCh9326.h"
#include "crt288x/FakeCrt288x.h"
#include "identity/CardParse.h"
#include "termb_idreader/FakeTermbIdReader.h"
#include "zovuderi/FakeZOvuderi.h"

namespace {

using idtest::Delivery;

class FamilyTest : public idtest::ReaderTest {
 protected:
  // Checks that exactly one reader is listed and that index 1 is already out of range, then
  // returns a reader for index 0, which the caller must destroy.
  TqIdReader OnlyReader() {
    int32_t count = 0;
    EXPECT_EQ(TqGetIdReaderCount(manager_, &count), TQ_OK);
    EXPECT_EQ(count, 1);
    TqIdReader reader = nullptr, second = nullptr;
    EXPECT_EQ(TqCreateIdReader(manager_, 1, &second), TQ_E_BAD_ARGUMENT);
    EXPECT_EQ(TqCreateIdReader(manager_, 0, &reader), TQ_OK);
    return reader;
  }
  // A record counts as having fingerprints when its first buffer is set; a null second output is
  // accepted as long as the first is given.
  static bool HasFingerprints(IdInfo info) {
    TqBuffer first = nullptr;
    TqGetIdInfoFpFeature(info, &first, nullptr);
    return first != nullptr;
  }
  std::wstring Serial(TqIdReader reader, int32_t* length) {
    // The buffer is zeroed so the returned text ends even if the getter writes no terminator.
    wchar_t serial[TQ_IDREADER_SERIAL_CHARS] = {};
    EXPECT_EQ(TqGetIdReaderSerialNumber(reader, serial, length), TQ_OK);
    return serial;
  }
  // The card blocks are built once per test and handed to each family's fake when a card is
  // placed.
  const idtest::TextBlock text_ = idtest::ResidentBlock({});
  const std::vector<uint8_t> photo_ = idtest::PhotoBlock(), prints_ = idtest::FingerprintBlock();
};

TEST_F(FamilyTest, ZOvuderiTriesOnlyItsPortsAndReadsWithoutFingerprints) {
  // The fake answers only on port 1005, so probing must begin at 1001 and must never touch port 1.
  FakeHd_Attach(1005);
  Plug("reader");
  ASSERT_EQ(CreateManager(), TQ_OK);
  const std::string log = FakeHd_CallLog();
  EXPECT_EQ(log.find("HD_InitComm 1\n"), std::string::npos);
  EXPECT_NE(log.find("HD_InitComm 1001\nHD_InitComm 1002"), std::string::npos);
  TqIdReader reader = OnlyReader();

  FakeHd_PlaceCard(text_.data(), photo_.data(), prints_.data());
  IdInfo info = nullptr;
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_TRUE(HasFingerprints(info));
  TqDestroyIdInfo(info);
  // With fingerprints refused the read still succeeds: the record lacks them but keeps its text.
  FakeHd_RefuseFingerprints(1);
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_FALSE(HasFingerprints(info));
  EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_NAME), L"张三");
  TqDestroyIdInfo(info);
  EXPECT_NE(std::string(FakeHd_CallLog()).find("HD_Read_IDInfo"), std::string::npos);

  // The identity comes without a terminator of its own.
  const std::string samId(48, 'Z');
  // 48 bytes without a terminator come back as 48 characters; the length of 49 counts the
  // terminator added by the getter.
  FakeHd_SetSamId(samId.data(), 48);
  int32_t length = 0;
  EXPECT_EQ(Serial(reader, &length), std::wstring(48, L'Z'));
  EXPECT_EQ(length, 49);

  // Detaching and unplugging yield a second presence report, a removal at index 0; the reader
  // handle stays valid, but its index turns to -1 and index 0 can no longer be opened.
  FakeHd_Attach(0);
  Unplug("reader");
  ASSERT_TRUE(WaitForPresence(2));
  EXPECT_EQ(presence_[1].index, 0);
  EXPECT_EQ(presence_[1].event, TQ_DEVICE_REMOVED);
  int32_t index = 5;
  EXPECT_EQ(TqGetIdReaderIndex(reader, &index), TQ_OK);
  EXPECT_EQ(index, -1);
  TqIdReader another = nullptr;
  EXPECT_EQ(TqCreateIdReader(manager_, 0, &another), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(FamilyTest, TermbCardFilesNeverStayBehind) {
  FakeTermb_Attach(1003);
  ASSERT_EQ(CreateManager(), TQ_OK);
  // The library's temp folder must be the same folder the code empties after each read.
  EXPECT_EQ(std::string(FakeTermb_TempDir()), tq::CardFileFolder());
  TqIdReader reader = OnlyReader();
  IdInfo info = nullptr;
  // No card is placed yet, so the on-demand read fails.
  EXPECT_EQ(TqCreateIdInfo(reader, &info), TQ_E_DEVICE);

  Delivery delivery;
  ASSERT_EQ(TqStartReadIdCard(reader, &Delivery::OnRead, &delivery), TQ_OK);
  FakeTermb_PlaceCard(text_.data(), photo_.data(), prints_.data());
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivery.copies.size() == 1; }));
  IdInfo read = delivery.copies[0];
  TqImage face = nullptr, front = nullptr;
  TqGetIdInfoFaceImage(read, &face);
  TqGetIdInfoPositiveImage(read, &front);
  EXPECT_NE(face, nullptr);
  EXPECT_NE(front, nullptr);
  EXPECT_TRUE(HasFingerprints(read));
  EXPECT_EQ(idtest::FieldOf(read, TQ_IDI_NATION), L"汉");
  // The files the library wrote for the card are removed once the read is done; the pump waits
  // until the folder is empty.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return idtest::CardFolderFiles().empty(); }));
  EXPECT_EQ(TqStopReadIdCard(reader), TQ_OK);

  // A text file the library cut short leaves the record empty but still
  // delivered with its photo.
  FakeTermb_SetTextFileBytes(200);
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  int32_t type = -1;
  TqGetIdInfoType(info, &type);
  // Type 0 means the cut-short text gave the record no kind.
  EXPECT_EQ(type, 0);
  TqGetIdInfoFaceImage(info, &face);
  EXPECT_NE(face, nullptr);
  TqDestroyIdInfo(info);
  EXPECT_TRUE(idtest::CardFolderFiles().empty());

  const std::string samId(64, 'T');
  FakeTermb_SetSamId(samId.data(), 64);
  int32_t length = 0;
  // 64 bytes do not fit: 63 characters are kept, and the length reports the full buffer size.
  EXPECT_EQ(Serial(reader, &length), std::wstring(63, L'T'));
  EXPECT_EQ(length, TQ_IDREADER_SERIAL_CHARS);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

class Ch9326Test : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    // This folder holds the files that stand in for HID device paths.
    hidFolder_ = idtest::TestSubFolder("hid");
  }
  // Creates an empty file and registers its path with the fake, so the search finds a path that
  // exists.
  std::string AddDevice(const std::string& name) {
    const std::string path = hidFolder_ + "/" + name;
    std::ofstream(path) << "";
    FakeCh_AddDevicePath(path.c_str());
    return path;
  }
  std::string hidFolder_;
};

TEST_F(Ch9326Test, OpensTheFirstBridgeOfItsMakerAndSpeaksItsFrames) {
  // The first path is of another maker and is passed over; of the two matching bridges, the first
  // one listed is opened.
  AddDevice("hid#vid_04d8&pid_0001#0");
  const std::string bridge = AddDevice("hid#vid_1a86&pid_e010#1");
  AddDevice("hid#vid_1a86&pid_e010#2");
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = OnlyReader();
  std::string log = FakeCh_CallLog();
  EXPECT_NE(log.find("CH9326OpenDevicePath " + bridge + "\n"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "CH9326GetDevicePath"), 2u + 2u);  // the probe and the first search stop at the match
  // Opening the bridge also sets its rate and its timeouts, with exactly the arguments shown.
  EXPECT_NE(log.find("CH9326SetRate 7 13 4 1 4 48"), std::string::npos);
  EXPECT_NE(log.find("CH9326SetTimeOut 7 3000 3000"), std::string::npos);

  // The log is cleared so that only the read's own calls are checked next.
  FakeCh_ClearLog();
  FakeCh_PlaceCard(text_.data(), photo_.data(), prints_.data());
  IdInfo info = nullptr;
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_TRUE(HasFingerprints(info));
  EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_ID_NUMBER), L"110101199001051234");
  TqDestroyIdInfo(info);
  log = FakeCh_CallLog();
  // Two command frames, each followed by a 32-byte reply read, then a longer frame carrying its
  // own prefix; the bytes must match exactly as logged.
  EXPECT_NE(log.find("CH9326WriteData AA AA AA 96 69 00 03 20 01 22\nCH9326ReadData 32\n"
                     "CH9326WriteData AA AA AA 96 69 00 03 20 02 21\nCH9326ReadData 32\n"
                     "CH9326WriteData 02 02 0C 00 06 03 AA AA AA 96 69 00 03 30 10 23 39 21 55\n"),
            std::string::npos)
      << log;
  // 21 header bytes and three blocks in chunks of 32: the last one, shorter,
  // ends the gathering.
  EXPECT_EQ(Count(log, "CH9326ReadData 32\n"), 2u + 72u);
  // The 21-byte read is the shorter last chunk that stops the gathering.
  EXPECT_NE(log.find("CH9326ReadData 21\n"), std::string::npos);

  // Sixteen raw bytes, not text, come back as a 24-character string; the length of 25 counts the
  // terminator.
  const unsigned char samId[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  FakeCh_SetSamId(samId);
  FakeCh_ClearLog();
  int32_t length = 0;
  EXPECT_EQ(Serial(reader, &length), L"AAECAwQFBgcICQoLDA0ODw==");
  EXPECT_EQ(length, 25);
  // The identity query goes out as a frame of its own.
  EXPECT_NE(std::string(FakeCh_CallLog()).find("CH9326WriteData AA AA AA 96 69 00 03 12 FF EE"), std::string::npos);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(Ch9326Test, ReplyGatheringAndItsStatus) {
  AddDevice("hid#vid_1a86&pid_e010#0");
  ASSERT_EQ(CreateManager(), TQ_OK);
  TqIdReader reader = OnlyReader();
  struct Case {
    const char* what;
    unsigned chunk;
    unsigned char status;
    bool fingerprints;
    TqResult result;
  };
  // A 31-byte chunk still lets gathering go on, but 30 ends it with the reply short; a status
  // other than 0x90 fails the read; a card without fingerprints still reads, just without them.
  const Case cases[] = {
      {"chunks of 31 go on", 31, 0x90, true, TQ_OK},
      {"a chunk of 30 ends it", 30, 0x90, true, TQ_E_DEVICE},
      {"failure status", 32, 0x41, true, TQ_E_DEVICE},
      {"no fingerprint mark", 32, 0x90, false, TQ_OK},
  };
  for (const Case& c : cases) {
    FakeCh_SetChunkBytes(c.chunk);
    FakeCh_SetReadStatus(c.status);
    FakeCh_PlaceCard(text_.data(), photo_.data(), c.fingerprints ? prints_.data() : nullptr);
    IdInfo info = nullptr;
    EXPECT_EQ(TqCreateIdInfo(reader, &info), c.result) << c.what;
    // A record exists only when the read succeeded.
    if (info) {
      EXPECT_EQ(HasFingerprints(info), c.fingerprints) << c.what;
      EXPECT_EQ(idtest::FieldOf(info, TQ_IDI_NAME), L"张三") << c.what;
      TqDestroyIdInfo(info);
    }
  }
  // With the card lifted, the read fails.
  FakeCh_LiftCard();
  IdInfo info = nullptr;
  EXPECT_EQ(TqCreateIdInfo(reader, &info), TQ_E_DEVICE);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

TEST_F(Ch9326Test, NoBridgeOfItsMakerMeansNoDevice) {
  AddDevice("hid#vid_04d8&pid_0001#0");
  // With no bridge of the right maker, the open is tried with an empty path and no manager is
  // made; manager_ is cleared because nothing exists to destroy.
  EXPECT_EQ(CreateManager(), TQ_E_NOT_INITIALISED);
  EXPECT_NE(std::string(FakeCh_CallLog()).find("CH9326OpenDevicePath \n"), std::string::npos);
  manager_ = nullptr;
}

TEST_F(FamilyTest, Crt288xComposesItsCommandsAndReportsAFailedRead) {
  // The fake answers on port 3, so ports 1, 2 and 3 must be opened in that order at 921600.
  FakeCrt_SetPort(3);
  ASSERT_EQ(CreateManager(), TQ_OK);
  const std::string log = FakeCrt_CallLog();
  EXPECT_NE(log.find("CRT288x_OpenConnection 1 1 921600\nCRT288x_OpenConnection 1 2 921600\n"
                     "CRT288x_OpenConnection 1 3 921600\n"),
            std::string::npos)
      << log;
  TqIdReader reader = OnlyReader();
  FakeCrt_ClearLog();
  // With the connection open and no card, the commands bring nothing: a
  // failed read, not an empty record.
  IdInfo info = nullptr;
  EXPECT_EQ(TqCreateIdInfo(reader, &info), TQ_E_DEVICE);
  FakeCrt_PlaceCard(text_.data(), photo_.data(), nullptr);
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_FALSE(HasFingerprints(info));
  TqImage face = nullptr;
  TqGetIdInfoFaceImage(info, &face);
  EXPECT_NE(face, nullptr);
  TqDestroyIdInfo(info);
  // One reset and then three commands, one per block, must appear exactly as logged.
  EXPECT_NE(std::string(FakeCrt_CallLog())
                .find("CRT288x_ResetIDCard 1024\nCRT288x_ExeCommand 43 60 38 52 31 30\n"
                      "CRT288x_ExeCommand 43 60 38 52 32 30\nCRT288x_ExeCommand 43 60 38 52 33 30\n"),
            std::string::npos)
      << FakeCrt_CallLog();
  FakeCrt_PlaceCard(text_.data(), photo_.data(), prints_.data());
  ASSERT_EQ(TqCreateIdInfo(reader, &info), TQ_OK);
  EXPECT_TRUE(HasFingerprints(info));
  TqDestroyIdInfo(info);

  // A 12-character identity comes back unchanged; the length of 13 counts the terminator.
  FakeCrt_SetSamId("CRT-SAM-0001", 12);
  int32_t length = 0;
  EXPECT_EQ(Serial(reader, &length), L"CRT-SAM-0001");
  EXPECT_EQ(length, 13);
  EXPECT_EQ(TqDestroyIdReader(reader), TQ_OK);
}

}  // namespace
