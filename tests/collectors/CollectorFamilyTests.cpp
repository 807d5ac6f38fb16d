// What each family makes of its vendor's captures: finger decisions, image
// geometry, serial texts, and libzkfp's own templates and scores.
#include <cstring>

#include "CollectorTestSupport.h"
#include "core/image/ImageRecord.h"
#include "support/TestEnv.h"

namespace coltest {
namespace {

using CollectorFamilyTest = CollectorTest;

// For both families a picture with 2000 dark bytes is refused with TQ_E_DEVICE, and one with 2001
// is accepted, so the finger threshold lies between them.
TEST_F(CollectorFamilyTest, DarkPixelsDecideAFingerForIdFprCapAndLibzkfp) {
  struct Case {
    Family family;
    const wchar_t* classId;
    size_t bytes;
  };
  // A 300 x 400 reader shape makes the libzkfp picture 120000 bytes, matching its case below.
  FakeZkfpReader_Shape(300, 400);
  for (const Case& c : {Case{Family::kIdFprCap, TQ_CLSID_FP_COLLECTOR_ID_FPRCAP, 256 * 360},
                        Case{Family::kZkfp, TQ_CLSID_FP_COLLECTOR_ZKFP, 300 * 400}}) {
    FakeLivescan_Attach(1);
    FakeZkfpReader_Attach(1);
    ASSERT_EQ(CreateManager(c.classId), TQ_OK);
    CreateCollector();
    for (const auto& [dark, result] : {std::pair{size_t{2000}, TQ_E_DEVICE}, std::pair{size_t{2001}, TQ_OK}}) {
      const std::vector<uint8_t> picture = DarkBytes(c.bytes, dark);
      FakeLivescan_Picture(picture.data(), static_cast<unsigned>(picture.size()));
      FakeZkfpReader_Picture(picture.data(), static_cast<unsigned>(picture.size()));
      Script(c.family, {F});
      TqImage image = nullptr;
      EXPECT_EQ(TqCreateImageFromFpCollector(collector_, &image), result) << dark;
      if (image) {
        // Each pixel is one gray byte, so width times height equals the byte count.
        EXPECT_EQ(image->width * image->height, static_cast<int32_t>(c.bytes));
        EXPECT_EQ(image->type, TQ_IMAGE_GRAY);
        TqDestroyImage(image);
      }
    }
    // Both objects are destroyed so that the next family's manager starts clean.
    EXPECT_EQ(TqDestroyFpCollector(collector_), TQ_OK);
    EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
    collector_ = nullptr;
    manager_ = nullptr;
  }
  EXPECT_NE(std::string(FakeLivescan_CallLog())
                .find("LIVESCAN_Init\nLIVESCAN_BeginCapture 0\nLIVESCAN_GetFPRawData 0\nLIVESCAN_EndCapture 0\n"
                      "LIVESCAN_Close"),
            std::string::npos);
}

// The module uploads bottom-up rows: buffer row 281 is the picture's top row,
// row 6 its bottom row, both from column 24.
TEST_F(CollectorFamilyTest, ZazImageIsTheFlippedWindowOfTheUpload) {
  std::vector<uint8_t> upload(256 * 288);
  for (int row = 0; row < 288; ++row)
    for (int column = 0; column < 256; ++column) upload[row * 256 + column] = static_cast<uint8_t>(row ^ column);
  FakeZaz_Picture(upload.data(), static_cast<unsigned>(upload.size()));
  FakeZaz_Attach(1);
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZAZ), TQ_OK);
  CreateCollector();
  Script(Family::kZaz, {F});
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImageFromFpCollector(collector_, &image), TQ_OK);
  // The window is 208 columns from column 24 and 276 rows, buffer rows 281 down to 6.
  ASSERT_EQ(image->width, 208);
  ASSERT_EQ(image->height, 276);
  bool same = true;
  for (int y = 0; y < 276 && same; ++y)
    for (int x = 0; x < 208 && same; ++x) same = tq::PictureRow(*image, y)[x] == upload[(281 - y) * 256 + 24 + x];
  EXPECT_TRUE(same);
  TqDestroyImage(image);
  // No finger: the module answers but images nothing.
  EXPECT_EQ(TqCreateImageFromFpCollector(collector_, &image), TQ_E_DEVICE);
}

TEST_F(CollectorFamilyTest, SerialTexts) {
  struct Case {
    const wchar_t* classId;
    std::wstring serial;
  };
  FakeLivescan_Attach(1);
  FakeZaz_Attach(1);
  FakeZkfpReader_Attach(1);
  FakeZv_Attach(1);
  // The ZV serial is the version with its terminator slot taken, so 100 'V's become 99.
  const std::string fullVersion(100, 'V');  // fills the vendor's buffer, no terminator
  FakeZv_Version(fullVersion.c_str());
  for (const Case& c : {Case{TQ_CLSID_FP_COLLECTOR_ID_FPRCAP, L"00000000"}, Case{TQ_CLSID_FP_COLLECTOR_ZAZ, L"00000000"},
                        Case{TQ_CLSID_FP_COLLECTOR_ZKFP, L"00000000"},
                        Case{TQ_CLSID_FP_COLLECTOR_ZV, std::wstring(99, L'V')}}) {
    ASSERT_EQ(CreateManager(c.classId), TQ_OK);
    CreateCollector();
    wchar_t serial[TQ_FPCOLLECTOR_SERIAL_CHARS + 8];
    // Filled with '#' so that any byte written past the terminator would show.
    std::wmemset(serial, L'#', TQ_FPCOLLECTOR_SERIAL_CHARS + 8);
    int32_t length = 0;
    EXPECT_EQ(TqGetFpCollectorSerialNumber(collector_, serial, &length), TQ_OK);
    EXPECT_EQ(std::wstring(serial), c.serial);
    // The length counts the terminator: 9 for "00000000" and 100 for the 99 'V's.
    EXPECT_EQ(length, static_cast<int32_t>(c.serial.size() + 1));
    EXPECT_EQ(serial[c.serial.size() + 1], L'#');  // nothing written past the terminator
    EXPECT_EQ(TqGetFpCollectorSerialNumber(collector_, nullptr, &length), TQ_E_BAD_ARGUMENT);
    EXPECT_EQ(TqDestroyFpCollector(collector_), TQ_OK);
    EXPECT_EQ(TqDestroyFpCollectorMgr(manager_), TQ_OK);
    collector_ = nullptr;
    manager_ = nullptr;
  }
  FakeZv_Version(nullptr);
  ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZV), TQ_OK);
  CreateCollector();
  wchar_t serial[4] = {L'#', 0, 0, 0};
  // With no version the call fails with TQ_E_DEVICE and leaves the buffer as it was.
  EXPECT_EQ(TqGetFpCollectorSerialNumber(collector_, serial, nullptr), TQ_E_DEVICE);
  EXPECT_EQ(serial[0], L'#');
}

class ZkfpLoopTest : public CollectorTest {
 protected:
  void SetUp() override {
    CollectorTest::SetUp();
    FakeZkfpReader_Attach(1);
    FakeZkfpReader_Shape(100, 100);
    // 5000 dark bytes is well above the 2001 seen to pass, so each scripted capture yields a
    // finger.
    const std::vector<uint8_t> finger = DarkBytes(100 * 100, 5000);
    FakeZkfpReader_Picture(finger.data(), static_cast<unsigned>(finger.size()));
    ASSERT_EQ(CreateManager(TQ_CLSID_FP_COLLECTOR_ZKFP), TQ_OK);
    CreateCollector();
  }
};

// Without a matcher the reader's database scores; the score is a fraction of
// 1000.
TEST_F(ZkfpLoopTest, CompareWithoutAMatcherUsesTheDatabaseScore) {
  TqBuffer stored = nullptr;
  ASSERT_EQ(TqCreateBuffer(8, &stored), TQ_OK);
  // At threshold 0.6 a score of 600 of 1000 matches, 599 does not, and a negative score does not;
  // matchB stays 0 throughout.
  for (const auto& [score, match] : {std::pair{600, 1}, std::pair{599, 0}, std::pair{-3, 0}}) {
    reports_.clear();
    FakeZkfpReader_Score(score);
    Script(Family::kZkfp, {F});
    ASSERT_EQ(TqEnableFpCollectorCompareFpDetect(collector_, nullptr, stored, nullptr, 0.6,
                                                 &CollectorTest::OnCompare, this),
              TQ_OK);
    ASSERT_TRUE(WaitForReports(1));
    ASSERT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
    EXPECT_EQ(reports_[0].state, 3);
    EXPECT_EQ(reports_[0].matchA, match) << score;
    EXPECT_EQ(reports_[0].matchB, 0);
  }
  reports_.clear();
  FakeZkfpReader_Score(750);
  Script(Family::kZkfp, {F});
  ASSERT_EQ(TqEnableFpCollectorGetFpSimilarityDetect(collector_, nullptr, nullptr, stored,
                                                     &CollectorTest::OnSimilarity, this),
            TQ_OK);
  ASSERT_TRUE(WaitForReports(1));
  // The first template slot was null, so A is 0; B is 750 / 1000 = 0.75.
  EXPECT_EQ(reports_[0].similarityA, 0.0);
  EXPECT_DOUBLE_EQ(reports_[0].similarityB, 0.75);
  TqDestroyBuffer(stored);
}

TEST_F(ZkfpLoopTest, TheReadersTemplateIsBoundedAndTheShapeMustBeKnown) {
  const std::vector<uint8_t> tmpl(4096, 7);  // enough for every length below
  struct Case {
    unsigned length;
    size_t expected;
  };
  // A 2048-byte template is kept whole, 2049 is dropped to nothing, and 12 is kept whole.
  for (const Case& c : {Case{2048, 2048}, Case{2049, 0}, Case{12, 12}}) {
    reports_.clear();
    FakeZkfpReader_Template(tmpl.data(), c.length);
    Script(Family::kZkfp, {F});
    ASSERT_EQ(TqEnableFpCollectorGetFpTemplateDetect(collector_, nullptr, &CollectorTest::OnBuffer, this), TQ_OK);
    ASSERT_TRUE(WaitForReports(1));
    ASSERT_EQ(TqDisableFpCollectorDetect(collector_), TQ_OK);
    EXPECT_EQ(reports_[0].state, 3);
    EXPECT_EQ(reports_[0].buffer.size(), c.expected) << c.length;
  }
  // A shape the reader does not give means no capture at all.
  FakeZkfpReader_Shape(0, 100);
  Script(Family::kZkfp, {F});
  TqImage image = nullptr;
  EXPECT_EQ(TqCreateImageFromFpCollector(collector_, &image), TQ_E_DEVICE);
  // The scripted F is still pending, so the reader was not asked to capture.
  EXPECT_EQ(FakeZkfpReader_Pending(), 1);
}

}  // namespace
}  // namespace coltest
