// Certificate recognition: the result text parser, and the four managers
// against the fake engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeControl.h"
#include "RecognitionTestSupport.h"
#include "platform/ChildProcess.h"
#include "recognition/certificate/RecognitionResult.h"
#include "recognition/common/EngineContainer.h"
#include "support/TestEnv.h"

namespace {

using Fields = std::vector<std::pair<std::wstring, std::wstring>>;

// Engine keys on the left, reported labels on the right. The cases below expect keys to match
// whatever their letter case, and keys not in this table to be dropped.
const std::vector<tq::RecognitionLabel> kIdCardLabels = {
    {L"Name", L"姓名"}, {L"Sex", L"性别"}, {L"Address", L"住址"}, {L"CardNo", L"公民身份号码"}};

TEST(RecognitionResultParse, Cases) {
  struct Case {
    std::wstring text;
    TqResult result;
    Fields fields;
  };
  // Each case gives the engine text, the expected result and the expected fields in label order. A
  // dangling key with no value, no known key, empty text or no quoted tokens all give
  // TQ_E_NOT_FOUND and zero fields.
  const Case cases[] = {
      {L"{\"Name\":\"张三\",\"Sex\":\"男\",\"Foo\":\"x\"}", TQ_OK, {{L"姓名", L"张三"}, {L"性别", L"男"}}},
      {L"\"NAME\" \"李四\"\n\"cardno\" \"110101\"", TQ_OK, {{L"姓名", L"李四"}, {L"公民身份号码", L"110101"}}},
      {L"\"Address\":\"\"", TQ_OK, {{L"住址", L""}}},
      {L"\"Name\":\"张三\",\"Sex\"", TQ_E_NOT_FOUND, {}},
      {L"\"Foo\":\"1\",\"Bar\":\"2\"", TQ_E_NOT_FOUND, {}},
      {L"", TQ_E_NOT_FOUND, {}},
      {L"no quotes at all", TQ_E_NOT_FOUND, {}},
      // A key that only starts like a known one is not that key.
      {L"\"Names\":\"x\",\"Sex\":\"女\"", TQ_OK, {{L"性别", L"女"}}},
  };
  for (const Case& c : cases) {
    tq::CRecognitionInfoImpl info;
    // A fresh info object per case keeps fields from an earlier parse out of the count.
    EXPECT_EQ(info.Parse(c.text, kIdCardLabels), c.result);
    // Starting at -1 means a GetCount that never writes fails the size check, since every expected
    // size is zero or more.
    int32_t count = -1;
    info.GetCount(&count);
    ASSERT_EQ(count, static_cast<int32_t>(c.fields.size()));
    for (uint32_t i = 0; i < c.fields.size(); ++i) {
      const wchar_t *tag = nullptr, *text = nullptr;
      EXPECT_EQ(info.GetTag(i, &tag), TQ_OK);
      EXPECT_EQ(info.GetText(i, &text), TQ_OK);
      EXPECT_EQ(tag, c.fields[i].first);
      EXPECT_EQ(text, c.fields[i].second);
    }
  }
}

class CertificateTest : public ::testing::Test {
 protected:
  // The library folders for all four manager kinds are written before TqInitSdk runs, and every
  // kind points at the same fake folder.
  void SetUp() override {
    FakeReset();
    const std::string lib = recotest::FakeFolder("certificate/lib");
    recotest::WriteLibPaths(
        {{"IdCardRecoMgr", lib}, {"DriverRecoMgr", lib}, {"DrivingRecoMgr", lib}, {"BusiLicRecoMgr", lib}});
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    // A 64 x 40 colour image filled with 128, shared by every test here.
    image_ = recotest::MakeImage(64, 40, TQ_IMAGE_COLOR, 128);
  }
  void TearDown() override {
    TqDestroyImage(image_);
    TqDeinitSdk();
  }
  TqImage image_ = nullptr;
};

TEST_F(CertificateTest, EachKindCallsItsEngineAndLabelsItsFields) {
  struct Kind {
    int32_t type;
    std::string entry;
    int32_t size;
    std::string config;
    std::wstring nameLabel;
    std::string libraryMember;
  };
  // Per kind: the manager type, the entry point and size the fake logs, the config member it must
  // receive, the label for the engine's Name key, and the library member that creating the manager
  // must unpack.
  const Kind kinds[] = {
      {TQ_RECOGNITION_IDCARD, "IdentityDllMain", 8192, "3BF8C71592.tmp", L"姓名",
       "{1206E788-D37A-46C9-8B2C-0F1383368A74}.tmp"},
      {TQ_RECOGNITION_DRIVER_LICENSE, "JZDllMain", 8192, "B0A42D5.tmp", L"姓名",
       "{8DD6351F-A4E3-4785-9A3D-16FB11566692}.tmp"},
      {TQ_RECOGNITION_VEHICLE_LICENSE, "XSDllMain", 8192, "9E8E868.tmp", L"所有人",
       "{CA1DE0C3-63B7-4153-9735-F8CAAF95CB70}.tmp"},
      {TQ_RECOGNITION_BUSINESS_LICENSE, "BLDllMain_YY", 20480, "{E5AA961E-1BD0-417E-B4F8-26B2BCFB6448}.tmp", L"名称",
       "{80F75318-9F32-488B-82B4-F40180863A26}.tmp"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.entry);
    // Resetting the fake for each kind makes log entry 0 this kind's engine call.
    FakeReset();
    TqRecognitionMgr mgr = nullptr;
    ASSERT_EQ(TqCreateRecognitionMgr(k.type, 0, &mgr), TQ_OK);
    EXPECT_TRUE(std::filesystem::exists(recotest::EngineFolder() + k.libraryMember));
    // Name and Address are known keys and Unknown is not, so the count below must be 2.
    FakeSetText("cert.result", "{\"Name\":\"王五\",\"Address\":\"北京市\",\"Unknown\":\"1\"}");
    TqRecognitionInfo info = nullptr;
    ASSERT_EQ(TqCreateRecognitionInfo(mgr, image_, &info), TQ_OK);
    EXPECT_EQ(FakeLogEntry(0), k.entry + " size=" + std::to_string(k.size) + " image=1 config=" + k.config +
                                   " config-readable=1 folder-ends-with-slash=1");
    // The path logged second, after its six-character prefix, must be gone once recognition
    // returns.
    EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(6)));
    int32_t count = 0;
    ASSERT_EQ(TqGetRecognitionCount(info, &count), TQ_OK);
    ASSERT_EQ(count, 2);
    const wchar_t *tag = nullptr, *text = nullptr;
    EXPECT_EQ(TqGetRecognitionTag(info, 0, &tag), TQ_OK);
    EXPECT_EQ(TqGetRecognitionText(info, 0, &text), TQ_OK);
    EXPECT_EQ(tag, k.nameLabel);
    EXPECT_EQ(text, std::wstring(L"王五"));
    // Index 2 equals the count, so it is one past the last field and must be rejected.
    EXPECT_EQ(TqGetRecognitionTag(info, 2, &tag), TQ_E_BAD_ARGUMENT);
    EXPECT_EQ(TqGetRecognitionText(info, 2, &text), TQ_E_BAD_ARGUMENT);
    EXPECT_EQ(TqDestroyRecognitionInfo(info), TQ_OK);
    EXPECT_EQ(TqDestroyRecognitionMgr(mgr), TQ_OK);
    // Destroying the manager must remove every unpacked file from the engine folder.
    EXPECT_TRUE(recotest::EngineFolderFiles().empty());
  }
}

TEST_F(CertificateTest, EngineFailuresGiveNothingFoundAndLeaveNoFiles) {
  TqRecognitionMgr mgr = nullptr;
  ASSERT_EQ(TqCreateRecognitionMgr(TQ_RECOGNITION_IDCARD, 0, &mgr), TQ_OK);
  struct Case {
    const char* what;
    int64_t engineResult;
    const char* text;
    int64_t fill;
  };
  // engineResult is what the fake returns, where 0 means a refusal; fill 1 makes it fill the
  // buffer with no terminator.
  const Case cases[] = {
      {"engine refused", 0, "\"Name\":\"x\"", 0},
      {"buffer filled without a terminator", 1, nullptr, 1},
      {"unbalanced tokens", 1, "\"Name\":\"x\",\"Sex\"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeReset();
    FakeSetInt("cert.return", c.engineResult);
    FakeSetInt("cert.fill", c.fill);
    if (c.text) FakeSetText("cert.result", c.text);
    // A non-null sentinel shows that a failing call leaves the out parameter untouched.
    TqRecognitionInfo info = reinterpret_cast<TqRecognitionInfo>(0x1);
    EXPECT_EQ(TqCreateRecognitionInfo(mgr, image_, &info), TQ_E_NOT_FOUND);
    EXPECT_EQ(info, reinterpret_cast<TqRecognitionInfo>(0x1));
    EXPECT_FALSE(std::filesystem::exists(std::string(FakeLogEntry(1)).substr(6)));
  }
  EXPECT_EQ(TqCreateRecognitionInfo(mgr, nullptr, nullptr), TQ_E_BAD_ARGUMENT);
  TqRecognitionInfo info = nullptr;
  EXPECT_EQ(TqCreateRecognitionInfo(mgr, nullptr, &info), TQ_E_BAD_ARGUMENT);
  TqDestroyRecognitionMgr(mgr);
  // The destroyed handle is passed again and must give TQ_E_NOT_FOUND.
  EXPECT_EQ(TqCreateRecognitionInfo(mgr, image_, &info), TQ_E_NOT_FOUND);
}

TEST_F(CertificateTest, CreateArguments) {
  struct Case {
    int32_t type, flags;
    TqResult result;
  };
  // Every rejected combination must also leave the handle null.
  for (const Case& c : {Case{3, 1, TQ_E_BAD_ARGUMENT}, Case{5, 0, TQ_E_BAD_ARGUMENT}, Case{0, 0, TQ_E_BAD_ARGUMENT},
                        Case{-1, 0, TQ_E_BAD_ARGUMENT}}) {
    TqRecognitionMgr mgr = nullptr;
    EXPECT_EQ(TqCreateRecognitionMgr(c.type, c.flags, &mgr), c.result);
    EXPECT_EQ(mgr, nullptr);
  }
  EXPECT_EQ(TqCreateRecognitionMgr(1, 0, nullptr), TQ_E_BAD_ARGUMENT);
  // A manager of one kind handed to an export of another family.
  TqRecognitionMgr mgr = nullptr;
  ASSERT_EQ(TqCreateRecognitionMgr(TQ_RECOGNITION_IDCARD, 0, &mgr), TQ_OK);
  // A recognition manager cast to a barcode handle must be refused by the barcode exports, not
  // used as one.
  EXPECT_EQ(TqDestroyBarcodeMgr(reinterpret_cast<TqBarcodeMgr>(mgr)), TQ_E_BAD_ARGUMENT);
  TqBarcodeInfo barcodes = nullptr;
  EXPECT_EQ(TqCreateBarcodeInfo(reinterpret_cast<TqBarcodeMgr>(mgr), image_, &barcodes), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqDestroyRecognitionMgr(mgr), TQ_OK);
}

TEST_F(CertificateTest, AMissingDataFileFailsTheLoadWithItsLogLine) {
  // SetUp already initialised the SDK; it is shut down so the new library path is in place before
  // TqInitSdk runs again.
  TqDeinitSdk();
  const std::string folder = tqtest::TestDir() + "/partial";
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> container;
  const auto engine = recotest::ReadBytes(recotest::FakeFolder("certificate/tq_fake_certificate_engine.so"));
  ASSERT_FALSE(engine.empty());
  ASSERT_TRUE(tq::AppendContainerMember(L"{1206E788-D37A-46C9-8B2C-0F1383368A74}.tmp", engine, container));
  // The second member is empty, and the manager load must fail on it with TQ_E_NO_LIBRARY and log
  // the expected line.
  ASSERT_TRUE(tq::AppendContainerMember(L"{C4BA3E3F-0D94-4491-A830-F848BEBCAD51}.tmp", {}, container));
  recotest::WriteBytes(folder + "/IdCardRecognition.tqcdat", container);
  recotest::WriteLibPaths({{"IdCardRecoMgr", folder}});
  const std::string log = recotest::LogToFile();
  ASSERT_EQ(TqInitSdk(), TQ_OK);
  TqRecognitionMgr mgr = nullptr;
  EXPECT_EQ(TqCreateRecognitionMgr(TQ_RECOGNITION_IDCARD, 0, &mgr), TQ_E_NO_LIBRARY);
  EXPECT_EQ(mgr, nullptr);
  EXPECT_NE(platformtest::ReadFile(log).find("加载配置文件2失败"), std::string::npos);
  EXPECT_TRUE(recotest::EngineFolderFiles().empty());
}

}  // namespace
