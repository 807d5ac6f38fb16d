// The certificate reader: opening and closing, the capture cycle and its
// events, and the records the parse makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TqBase.h"
#include "certreader/FakeCertReader.h"
#include "core/image/ImageRecord.h"
#include "identity/certreader/CertRecoParse.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// One event as the test callback received it, kept with a clone of its record, or null when the
// event carried none; each clone belongs to the fixture and is destroyed in TearDown.
struct Delivered {
  int32_t event;
  CertRecoInfo copy;
};

// Each test starts with reset fakes, one matching camera, a fresh library layout with OCR and an
// initialised SDK, plus three source pictures on disk. A device opened through Open() is closed in
// TearDown unless the test has already closed it and set device_ back to null.
class CertReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCam_Reset();
    FakeChip_Reset();
    FakeOcr_Reset();
    // The ids go in as pairs, and the count given is the number of pairs, as the failure cases
    // below show by dividing the vector size by 2.
    const unsigned short ids[] = {0x1BCF, 0x0B15};
    FakeCam_Devices(ids, 1);
    LayOut(true);
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    for (int i = 0; i < 3; ++i) pictures_.push_back(Picture(i));
  }

  void TearDown() override {
    // Tests that close the device themselves null device_ so that it is not closed twice here.
    if (device_) {
      EXPECT_EQ(TqCloseCertRecoDevice(device_), TQ_OK);
    }
    // Freed after the close, so clones of events delivered during the close are released as well.
    for (const Delivered& d : delivered_) TqDestroyCertRecoInfo(d.copy);
    TqDeinitSdk();
  }

  static void LayOut(bool withOcr) {
    // Each call gets its own numbered directory, because create_symlink throws when the link
    // already exists; a second LayOut in the same test, such as LayOut(false), would otherwise
    // fail.
    static int generation = 0;
    const std::string base = tqtest::TestDir() + "/cert" + std::to_string(++generation) + "/";
    fs::create_directories(base + "certReco");
    for (const char* library : {"libSPHCam_Com.so", "libtermb.so", "libIDCardOCR.so"}) {
      // Without the OCR library the layout is incomplete, which is how OpeningAndItsFailures gets
      // TQ_E_NO_LIBRARY.
      if (!withOcr && std::string(library) == "libIDCardOCR.so") continue;
      fs::create_symlink(tqtest::BinDir() + "/fakes/certreader/" + library, base + "certReco/" + library);
    }
    const std::string cfg = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
    fs::create_directories(cfg);
    // The config file is rewritten on every call, so LibPath always names the most recent layout.
    std::ofstream(cfg + "/TqBase.ini") << "[CertReco]\nLibPath=" << base << "\n";
  }

  // A 60 x 40 picture whose pixels tell which one it is.
  static std::string Picture(int which) {
    // Byte 0 of each pixel is which * 80 (0, 80 or 160), byte 1 is x and byte 2 is y; tests read
    // the first byte of row 0 to tell which source a returned picture came from.
    TqImage image = nullptr;
    TqCreateImage(60, 40, TQ_IMAGE_COLOR, &image);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        uint8_t* p = tq::PictureRow(*image, y) + x * 3;
        p[0] = static_cast<uint8_t>(which * 80), p[1] = static_cast<uint8_t>(x), p[2] = static_cast<uint8_t>(y);
      }
    const std::string path = tqtest::TestDir() + "/source" + std::to_string(which) + ".bmp";
    EXPECT_EQ(TqSaveImage(image, platform::Utf8ToWide(path).c_str(), 0), TQ_OK);
    TqDestroyImage(image);
    return path;
  }

  // The fixture passes itself as the user pointer so that the static OnEvent can reach delivered_.
  TqResult Open() { return TqOpenCertRecoDevice(&CertReaderTest::OnEvent, this, &device_); }

  void UsePictures(size_t count) {
    std::vector<const char*> sources;
    for (size_t i = 0; i < count; ++i) sources.push_back(pictures_[i].c_str());
    FakeCam_Pictures(sources.data(), static_cast<int>(count));
  }

  // Captures the three pictures and waits for the events.
  void Capture() {
    UsePictures(3);
    // The wait counts from the current size, so a second Capture in the same test waits for three
    // new events rather than the earlier ones.
    const size_t before = delivered_.size();
    ASSERT_EQ(TqCertRecoReadInfo(device_), TQ_OK);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return delivered_.size() >= before + 3; }));
  }

  // Returns the first result event's clone, or null if none came; the fixture still owns it.
  CertRecoInfo Record() const {
    for (const Delivered& d : delivered_)
      if (d.event == TQ_CERTRECO_RESULT) return d.copy;
    return nullptr;
  }

  static void OnEvent(TqCertRecoDevice, int32_t event, CertRecoInfo info, void* user) {
    CertRecoInfo copy = nullptr;
    // The record is cloned so that it can be read after the callback returns; a null record is
    // stored as null.
    if (info) TqCloneCertRecoInfo(info, &copy);
    static_cast<CertReaderTest*>(user)->delivered_.push_back({event, copy});
  }

  std::vector<int32_t> Events() const {
    std::vector<int32_t> events;
    for (const Delivered& d : delivered_) events.push_back(d.event);
    return events;
  }

  // An OCR result record of `type` with the given (tag, value) fields and
  // portrait rectangle.
  static std::vector<uint8_t> OcrResult(uint16_t type, const std::vector<std::pair<std::wstring, std::wstring>>& fields,
                                        std::array<int32_t, 4> portrait = {0, 0, 0, 0}, int32_t count = -1) {
    // Layout written here: type (u16) at 4, count (i32) at 8, twenty 60-byte tag slots from 12,
    // twenty 200-byte value slots from 1212, and four i32 portrait values at 5212. Field 3, for
    // example, has its tag at 192 and its value at 1812. Copies stop at 58 and 198 bytes, so two
    // zero bytes always end each UTF-16 text.
    std::vector<uint8_t> record(5232, 0);
    std::memcpy(&record[4], &type, 2);
    // A count of -1 writes the real number of fields. Any other count is written as given, even
    // when it disagrees with the fields, as with 5000 in EngineResultsAreBounded.
    const int32_t n = count >= 0 ? count : static_cast<int32_t>(fields.size());
    std::memcpy(&record[8], &n, 4);
    for (size_t i = 0; i < fields.size() && i < 20; ++i) {
      const std::string tag = platform::WideToUtf16Le(fields[i].first);
      const std::string value = platform::WideToUtf16Le(fields[i].second);
      std::memcpy(&record[12 + i * 60], tag.data(), std::min<size_t>(tag.size(), 58));
      std::memcpy(&record[1212 + i * 200], value.data(), std::min<size_t>(value.size(), 198));
    }
    std::memcpy(&record[5212], portrait.data(), 16);
    return record;
  }

  static void Recognise(const std::vector<uint8_t>& record, std::initializer_list<int> answers = {0}) {
    FakeOcr_Result(record.data());
    const std::vector<int> list(answers);
    FakeOcr_Answers(list.data(), static_cast<int>(list.size()));
  }

  static std::wstring Tag(CertRecoInfo info, int32_t i) {
    const wchar_t* text = nullptr;
    // "?" stands for a failed getter, so a bad index shows up as a visibly wrong value in an
    // assertion.
    return TqGetCertRecoInfoFieldTag(info, i, &text) == TQ_OK ? text : L"?";
  }
  static std::wstring Value(CertRecoInfo info, int32_t i) {
    const wchar_t* text = nullptr;
    return TqGetCertRecoInfoFieldValue(info, i, &text) == TQ_OK ? text : L"?";
  }

  TqCertRecoDevice device_ = nullptr;
  std::vector<std::string> pictures_;
  std::vector<Delivered> delivered_;
};

TEST_F(CertReaderTest, ACaptureReportsFirstPictureResultAndDoneInOrder) {
  ASSERT_EQ(Open(), TQ_OK);
  Capture();
  // The order is first picture (1), result (3), then done (2).
  EXPECT_EQ(Events(), (std::vector<int32_t>{1, 3, 2}));
  CertRecoInfo info = Record();
  ASSERT_NE(info, nullptr);
  // Nothing recognised: type 0, no fields, no portrait, the pictures as taken.
  int32_t type = -1, count = -1;
  TqGetCertRecoInfoType(info, &type);
  TqGetCertRecoInfoFieldCount(info, &count);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(count, 0);
  // photo starts as a non-null sentinel, so the check below proves that the getter wrote null
  // rather than leaving it alone.
  TqImage photo = reinterpret_cast<TqImage>(1), pictures[3] = {};
  TqGetCertRecoInfoPhoto(info, &photo);
  EXPECT_EQ(photo, nullptr);
  TqGetCertRecoInfoUltRaysImage(info, &pictures[0]);
  TqGetCertRecoInfoInfRaysImage(info, &pictures[1]);
  TqGetCertRecoInfoWhiteLightImage(info, &pictures[2]);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(pictures[i], nullptr) << i;
    // The ultraviolet, infrared and white-light getters return sources 0, 1 and 2, whose first
    // bytes are 0, 80 and 160.
    EXPECT_EQ(tq::PictureRow(*pictures[i], 0)[0], i * 80) << i;
  }
  // The camera's files are gone once the capture is done.
  for (const auto& entry : fs::directory_iterator(platform::TempFolder()))
    EXPECT_EQ(entry.path().filename().string().rfind("sphcam_", 0), std::string::npos) << entry.path();
  const std::string log = FakeCam_CallLog();
  // The log must hold property 8 set, read back, then set again, all in one run.
  EXPECT_NE(log.find("SPHCam_VideoPropSet 8 0 238\nSPHCam_VideoPropGet 8\nSPHCam_VideoPropSet 8 7 238"),
            std::string::npos)
      << log;
}

TEST_F(CertReaderTest, OpeningAndItsFailures) {
  ASSERT_EQ(Open(), TQ_OK);
  EXPECT_NE(std::string(FakeCam_CallLog()).find("SPHCam_SetResolution 90 90"), std::string::npos);
  TqCertRecoDevice second = nullptr;
  // A second open while one is live returns TQ_E_BUSY and leaves its handle null.
  EXPECT_EQ(TqOpenCertRecoDevice(&CertReaderTest::OnEvent, this, &second), TQ_E_BUSY);
  EXPECT_EQ(second, nullptr);
  Capture();  // the first still works
  EXPECT_EQ(Events(), (std::vector<int32_t>{1, 3, 2}));
  EXPECT_EQ(TqCloseCertRecoDevice(device_), TQ_OK);
  device_ = nullptr;

  EXPECT_EQ(TqOpenCertRecoDevice(nullptr, this, &device_), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqOpenCertRecoDevice(&CertReaderTest::OnEvent, this, nullptr), TQ_E_BAD_ARGUMENT);

  struct Case {
    std::vector<unsigned short> ids;
    int refuseOpen, refuseStart;
  };
  // The cases are: two pairs that each differ from the expected pair in one id, no device at all,
  // the right device refusing to open, and the right device refusing to start. Every case must
  // fail with TQ_E_FAILED.
  for (const Case& c : {Case{{0x1BCF, 0x0B16, 0x1BCE, 0x0B15}, 0, 0}, Case{{}, 0, 0},
                        Case{{0x1BCF, 0x0B15}, 1, 0}, Case{{0x1BCF, 0x0B15}, 0, 1}}) {
    // The chip log is reset so that CIT_CloseComm proves this case's failed open released the
    // chip.
    FakeChip_Reset();
    FakeCam_Devices(c.ids.data(), static_cast<int>(c.ids.size() / 2));
    FakeCam_Refuse(c.refuseOpen, c.refuseStart);
    EXPECT_EQ(Open(), TQ_E_FAILED);
    EXPECT_EQ(device_, nullptr);
    EXPECT_NE(std::string(FakeChip_CallLog()).find("CIT_CloseComm"), std::string::npos);
  }
  // Nothing was left behind: the right camera opens again.
  const unsigned short ids[] = {0x1BCF, 0x0B15};
  FakeCam_Devices(ids, 1);
  FakeCam_Refuse(0, 0);
  ASSERT_EQ(Open(), TQ_OK);
  EXPECT_EQ(TqCloseCertRecoDevice(device_), TQ_OK);
  device_ = nullptr;

  // A new layout without the OCR library replaces the config's LibPath.
  LayOut(false);
  EXPECT_EQ(Open(), TQ_E_NO_LIBRARY);
  EXPECT_EQ(device_, nullptr);
}

TEST_F(CertReaderTest, ClosingDeliversTheEventsStillQueued) {
  ASSERT_EQ(Open(), TQ_OK);
  UsePictures(3);
  ASSERT_EQ(TqCertRecoReadInfo(device_), TQ_OK);
  // This waits for the capture without pumping, so all three events are still queued when the
  // close runs.
  FakeCam_WaitIdle();  // the capture is parsed; nothing was pumped
  EXPECT_TRUE(delivered_.empty());
  EXPECT_EQ(TqCloseCertRecoDevice(device_), TQ_OK);
  device_ = nullptr;
  EXPECT_EQ(Events(), (std::vector<int32_t>{1, 3, 2}));
  EXPECT_NE(Record(), nullptr);
}

TEST_F(CertReaderTest, AShortCaptureIsNotMergedIntoTheNext) {
  ASSERT_EQ(Open(), TQ_OK);
  // With only two pictures the capture yields just the first-picture event, with no result or
  // done.
  UsePictures(2);
  ASSERT_EQ(TqCertRecoReadInfo(device_), TQ_OK);
  FakeCam_WaitIdle();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return delivered_.size() == 1; }));
  Capture();
  EXPECT_EQ(Events(), (std::vector<int32_t>{1, 1, 3, 2}));
  TqImage ultraviolet = nullptr;
  TqGetCertRecoInfoUltRaysImage(Record(), &ultraviolet);
  ASSERT_NE(ultraviolet, nullptr);
  // First byte 0 is source 0's mark, the first picture of the new three-picture capture.
  EXPECT_EQ(tq::PictureRow(*ultraviolet, 0)[0], 0);  // the new capture's first picture
}

TEST_F(CertReaderTest, PassportTagsAreRenamedAndTheChipKeyIsMadeOfTheDates) {
  Recognise(OcrResult(8, {{L"Type", L"P"},
                          {L"NAME", L"ZHANG SAN"},
                          {L"姓名", L"张三"},
                          {L"护照号码", L"E12345678"},
                          {L"性别", L"M"},
                          {L"出生日期", L"1990.01.02"},
                          {L"签发日期", L"2015.03.04"},
                          {L"有效期到", L"2025.03.03"}}));
  ASSERT_EQ(Open(), TQ_OK);
  Capture();
  CertRecoInfo info = Record();
  // The renames are Type to 证照标识, NAME to 姓名, 姓名 to 中文姓名, 护照号码 to 证件号码 and 有效期到 to 有效期至; the other
  // tags are kept.
  const std::vector<std::wstring> tags = {L"证照标识", L"姓名", L"中文姓名", L"证件号码", L"性别", L"出生日期", L"签发日期", L"有效期至"};
  int32_t count = 0;
  TqGetCertRecoInfoFieldCount(info, &count);
  ASSERT_EQ(count, 8);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(Tag(info, i), tags[i]) << i;
  // The key below is traced as E12345678 + 900102 (from 1990.01.02) + 250303 (from 2025.03.03).
  EXPECT_EQ(Value(info, 1), L"ZHANG SAN");
  // The chip refused: the printed page stays, and the key was value 3 with
  // the last six of values 5 and 7.
  EXPECT_NE(std::string(FakeChip_CallLog()).find("EPR_Read_Passport_Auto E12345678900102250303 1"),
            std::string::npos)
      << FakeChip_CallLog();
  int32_t type = 0;
  TqGetCertRecoInfoType(info, &type);
  // The type stays 8 because the chip read failed and the OCR page was kept.
  EXPECT_EQ(type, 8);

  // Field index bounds.
  const wchar_t* text = nullptr;
  // 8 is one past the last of the 8 fields, -1 is negative, and INT32_MAX checks the top of the
  // range.
  for (int32_t bad : {8, -1, INT32_MAX}) {
    EXPECT_EQ(TqGetCertRecoInfoFieldTag(info, bad, &text), TQ_E_BAD_ARGUMENT) << bad;
    EXPECT_EQ(TqGetCertRecoInfoFieldValue(info, bad, &text), TQ_E_BAD_ARGUMENT) << bad;
  }
  EXPECT_EQ(TqGetCertRecoInfoFieldTag(info, 0, nullptr), TQ_E_BAD_ARGUMENT);
  // A null record gives TQ_E_NULL_HANDLE, distinct from the bad-argument code.
  EXPECT_EQ(TqGetCertRecoInfoFieldTag(nullptr, 0, &text), TQ_E_NULL_HANDLE);
}

TEST_F(CertReaderTest, ChipKeys) {
  using tq::certreco::ChipKey;
  const std::vector<std::wstring> eight = {L"a", L"b", L"c", L"N1", L"e", L"1990.01.02", L"g", L"2025.3.3"};
  // Value 3 "N1", plus the last six digits of "19900102" (900102), plus the digits of "2025.3.3",
  // which are only six (202533).
  EXPECT_EQ(ChipKey(8, eight), "N1900102202533");
  // Type 8 needs value 7, so seven values give an empty key.
  EXPECT_EQ(ChipKey(8, {eight.begin(), eight.begin() + 7}), "");
  EXPECT_EQ(ChipKey(7, eight), "");
  // Here the key is value 1 "C0001", then the digits of value 3 (1990), then the last six of value
  // 2 (300101).
  EXPECT_EQ(ChipKey(3, {L"x", L"C0001", L"20300101", L"1.9.9.0"}), "C00011990300101");
  // Without value 3 there is no key.
  EXPECT_EQ(ChipKey(3, {L"x", L"C0001", L"2030"}), "");
}

TEST_F(CertReaderTest, PassportChipReadReplacesThePage) {
  Recognise(OcrResult(8, std::vector<std::pair<std::wstring, std::wstring>>(8, {L"t", L"1.2"})));
  FakeChip_Results(0, 1, 25);
  FakeChip_WritesPhoto(1);
  FakeChip_Text("EPR_GetDocumentNumber", "E999", -1);
  // A length beyond the getter's 256-byte buffer is not believed.
  FakeChip_Text("EPR_GetGender", "F", 5000);
  ASSERT_EQ(Open(), TQ_OK);
  Capture();
  CertRecoInfo info = Record();
  int32_t type = 0, count = 0;
  TqGetCertRecoInfoType(info, &type);
  TqGetCertRecoInfoFieldCount(info, &count);
  // A successful chip read replaces the OCR page: the type becomes 2 and there are 10 fields from
  // the chip getters.
  EXPECT_EQ(type, 2);
  ASSERT_EQ(count, 10);
  EXPECT_EQ(Tag(info, 4), L"证件号码");
  EXPECT_EQ(Value(info, 4), L"E999");
  EXPECT_EQ(Value(info, 7).substr(0, 1), L"F");
  // The claimed length of 5000 is capped, so the value stays within the 256-byte buffer.
  EXPECT_LE(Value(info, 7).size(), 256u);
  TqImage photo = nullptr;
  TqGetCertRecoInfoPhoto(info, &photo);
  ASSERT_NE(photo, nullptr);
  // The width comes from the photo the chip fake writes, not from the 60 x 40 pictures.
  EXPECT_EQ(photo->width, 102);
}

TEST_F(CertReaderTest, IdCardWhoseChipFailsKeepsThePageAndItsPortrait) {
  struct Case {
    std::array<int32_t, 4> rectangle;
    ImageROI expected;
  };
  // The rectangle is left, top, right, bottom. One inside the 60 x 40 picture is kept. A right
  // edge past 60, a negative left, or a left equal to the right each fall back to the whole
  // picture, 0, 0, 60, 40.
  for (const Case& c : {Case{{5, 6, 25, 30}, {5, 6, 25, 30}}, Case{{5, 6, 61, 30}, {0, 0, 60, 40}},
                        Case{{-1, 6, 25, 30}, {0, 0, 60, 40}}, Case{{25, 6, 25, 30}, {0, 0, 60, 40}}}) {
    delivered_.clear();
    Recognise(OcrResult(7, {{L"姓名", L"李四"}}, c.rectangle), {-1, 0});
    FakeChip_Results(0, 0, 0);
    // The device is opened once and reused by the later cases.
    if (!device_) {
      ASSERT_EQ(Open(), TQ_OK);
    }
    Capture();
    CertRecoInfo info = Record();
    int32_t type = 0;
    TqGetCertRecoInfoType(info, &type);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(Value(info, 0), L"李四");
    TqImage photo = nullptr;
    TqGetCertRecoInfoPhoto(info, &photo);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->roi.left, c.expected.left);
    EXPECT_EQ(photo->roi.right, c.expected.right);
    EXPECT_EQ(photo->roi.bottom, c.expected.bottom);
    // Each case frees and clears its clones, so Record() sees only this case's result and TearDown
    // frees nothing twice.
    for (const Delivered& d : delivered_) TqDestroyCertRecoInfo(d.copy);
    delivered_.clear();
  }
  EXPECT_NE(std::string(FakeChip_CallLog()).find("CIT_Read_Content 1"), std::string::npos);
}

TEST_F(CertReaderTest, EngineResultsAreBounded) {
  // A count beyond the record's 20 entries reads 20; a straightened picture
  // with a header that is not plain 24-bit is not taken.
  Recognise(OcrResult(3, std::vector<std::pair<std::wstring, std::wstring>>(20, {L"t", L"v"}), {}, 5000));
  FakeOcr_BadHeader(1);
  ASSERT_EQ(Open(), TQ_OK);
  Capture();
  CertRecoInfo info = Record();
  int32_t count = 0;
  TqGetCertRecoInfoFieldCount(info, &count);
  EXPECT_EQ(count, 20);
  // The sentinel shows that both getters write null instead of leaving the pointer unchanged.
  TqImage picture = reinterpret_cast<TqImage>(1);
  TqGetCertRecoInfoWhiteLightImage(info, &picture);
  EXPECT_EQ(picture, nullptr);
  TqGetCertRecoInfoPhoto(info, &picture);
  EXPECT_EQ(picture, nullptr);
}

}  // namespace
