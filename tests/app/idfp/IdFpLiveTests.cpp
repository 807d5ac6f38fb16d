// The ID card and fingerprint windows on the real SDK: a ZOvuderi reader and
// a zvCapacitiveDriver sensor of the fake vendor libraries, cards of every
// kind laid on the reader, synthetic prints on the sensor, and the system's
// own fingerprint library deciding. Screenshots of both windows are kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "CardFixtures.h"
#include "FirRecord.h"
#include "IdFpTestSupport.h"
#include "Impression.h"
#include "MasterPrint.h"
#include "app/idfp/FpCollectorDialog.h"
#include "app/idfp/IdReaderDialog.h"
#include "fpsensor_common/FakeSensorControls.h"
#include "support/TestEnv.h"
#include "zovuderi/FakeZOvuderi.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;
using scanner::FrameWnd;

constexpr int kReaderPort = 1001;
constexpr auto kPatience = std::chrono::seconds(20);

// The fake libraries where the reader and collector families load them, and
// the matcher's libraries from the build.
void LayOutDeviceLibraries() {
  const std::string fakes = tqtest::BinDir() + "/fakes/";
  static int generation = 0;
  const fs::path lib = fs::path(tqtest::TestDir()) / ("devices" + std::to_string(++generation));
  fs::create_directories(lib / "idreader2");
  fs::create_directories(lib / "sensor");
  fs::create_symlink(fakes + "zovuderi/libZOvuderi.so", lib / "idreader2" / "libZOvuderi.so");
  fs::create_symlink(fakes + "wltrs/libWltRS.so", lib / "idreader2" / "libWltRS.so");
  fs::create_symlink(fakes + "zvdriver/libzvCapacitiveDriver.so", lib / "sensor" / "libzvCapacitiveDriver.so");
  const fs::path cfg = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tq" / "Cfg";
  fs::create_directories(cfg);
  std::ofstream(cfg / "TqBase.ini") << "[IdReaderMgr2]\nLibPath=" << lib.string() << "/\n"
                                    << "[FpCollectorMgr]\nLibPath=" << (lib / "sensor").string() << "/\n"
                                    << "[FpMgr]\nLibPath=" << tqtest::BinDir() << "/\n";
}

class IdFpLive : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeHd_Attach(0);
    FakeHd_LiftCard();
    FakeZv_Reset();
    LayOutDeviceLibraries();
    ASSERT_EQ(sdk_.InitSdk(), TQ_OK);
  }
  void TearDown() override {
    sdk_.DeinitSdk();
  }

  // Lifts the card and waits until the reader has seen it gone.
  static bool LiftCard() {
    FakeHd_LiftCard();
    const size_t before = Polls();
    return tqtest::PumpUntil([&] { return Polls() >= before + 2; }, kPatience);
  }
  static size_t Polls() {
    const std::string log = FakeHd_CallLog();
    size_t count = 0;
    for (size_t at = log.find("HD_Authenticate"); at != std::string::npos; at = log.find("HD_Authenticate", at + 1))
      ++count;
    return count;
  }

  scanner::Sdk& sdk_ = scanner::RealSdk();
};

idtest::TextBlock ForeignerBlock() {
  idtest::TextBlock block = idtest::BlankBlock(u'I');
  idtest::PutField(block, 0, 120, u"SMITH JOHN");
  idtest::PutField(block, 120, 2, u"1");
  idtest::PutField(block, 122, 30, u"USA110085050101");
  idtest::PutField(block, 152, 6, u"USA");
  idtest::PutField(block, 158, 30, u"史密斯");
  idtest::PutField(block, 188, 16, u"20180501");
  idtest::PutField(block, 204, 16, u"20280501");
  idtest::PutField(block, 220, 16, u"19850501");
  idtest::PutField(block, 240, 8, u"1500");
  return block;
}

idtest::TextBlock PermitBlock() {
  idtest::TextBlock block = idtest::BlankBlock(u'J');
  idtest::PutField(block, 0, 30, u"陈大文");
  idtest::PutField(block, 30, 2, u"2");
  idtest::PutField(block, 36, 16, u"19880708");
  idtest::PutField(block, 52, 70, u"广东省深圳市福田区");
  idtest::PutField(block, 122, 36, u"810000198807080022");
  idtest::PutField(block, 158, 30, u"深圳市公安局");
  idtest::PutField(block, 188, 16, u"20190102");
  idtest::PutField(block, 204, 16, u"20240102");
  idtest::PutField(block, 220, 18, u"H60000000");
  return block;
}

// The photo pane holds a picture.
bool PaneHoldsAPicture(scanner::IdReaderDialog& dialog) {
  int32_t width = 0, height = 0;
  return TqGetImageOfShow(static_cast<TqShow>(dialog.Photo()->Get()), &width, &height, nullptr) == TQ_OK &&
         width > 0 && height > 0;
}

TEST_F(IdFpLive, IdCardWindowShowsEveryKindOfCardAndFollowsTheReader) {
  // The reader is there from the start: hot-plug is followed through the
  // machine's own device notices, which a test of the shared SDK cannot
  // fake (the recording tests cover readers that come and go).
  FakeHd_Attach(kReaderPort);
  FrameWnd frame(sdk_);
  frame.show();
  ASSERT_TRUE(frame.HasIdReader());
  const std::vector<uint8_t> photo = idtest::PhotoBlock(40, 80, 160);
  WithDeviceWindow(frame, "read_idcard", [&] {
    scanner::IdReaderDialog* dialog = frame.OpenIdReaderDialog();
    ASSERT_NE(dialog, nullptr);
    scanner::Skin& ui = dialog->Ui();
    EXPECT_TRUE(ui.IsVisible("link"));

    idtest::ResidentCard resident;
    const idtest::TextBlock residentBlock = idtest::ResidentBlock(resident);
    FakeHd_PlaceCard(residentBlock.data(), photo.data(), nullptr);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return ui.Text("name") == "张三"; }, kPatience));
    EXPECT_EQ(ui.Text("sex"), "男");
    EXPECT_EQ(ui.Text("nation"), "汉");
    EXPECT_EQ(ui.Text("birthyear") + "/" + ui.Text("birthmonth") + "/" + ui.Text("birthday"), "1990/1/5");
    EXPECT_EQ(ui.Text("number"), "110101199001051234");
    EXPECT_EQ(ui.Text("address"), "北京市东城区景山前街4号");
    EXPECT_EQ(ui.Text("office"), "北京市公安局东城分局");
    EXPECT_EQ(ui.Text("valid_date"), "2015.03.12-2025.03.12");
    EXPECT_TRUE(PaneHoldsAPicture(*dialog));
#if !defined(__SANITIZE_THREAD__)
    // The photo is drawn inside its pane (once the pane has repainted): the
    // decoder's colour at its centre.
    EXPECT_TRUE(tqtest::PumpUntil(
        [&] { return dialog->grab().toImage().pixelColor(106, 157) == QColor(160, 80, 40); }, kPatience));
    SaveScreenshot(*dialog, "idcard_window");
#endif

    ASSERT_TRUE(LiftCard());
    const idtest::TextBlock foreigner = ForeignerBlock();
    FakeHd_PlaceCard(foreigner.data(), photo.data(), nullptr);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return ui.Text("number") == "USA110085050101"; }, kPatience));
    EXPECT_EQ(ui.Text("name"), "史密斯 SMITHJOHN");
    EXPECT_EQ(ui.Text("nation"), "USA");
    EXPECT_EQ(ui.Text("nation_caption"), "国籍：");
    EXPECT_EQ(ui.Text("birthyear") + "/" + ui.Text("birthmonth") + "/" + ui.Text("birthday"), "1985/05/01");
    EXPECT_EQ(ui.Text("valid_date"), "2018.05.01-2028.05.01");
    EXPECT_EQ(ui.Text("address"), "");
#if !defined(__SANITIZE_THREAD__)
    SaveScreenshot(*dialog, "idcard_window_foreigner");
#endif

    ASSERT_TRUE(LiftCard());
    const idtest::TextBlock permit = PermitBlock();
    FakeHd_PlaceCard(permit.data(), photo.data(), nullptr);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return ui.Text("name") == "陈大文"; }, kPatience));
    EXPECT_EQ(ui.Text("sex"), "女");
    EXPECT_EQ(ui.Text("number"), "810000198807080022");
    EXPECT_EQ(ui.Text("nation"), "H60000000");
    EXPECT_EQ(ui.Text("address"), "广东省深圳市福田区");
    EXPECT_EQ(ui.Text("office"), "深圳市公安局");
    EXPECT_EQ(ui.Text("valid_date"), "2019.01.02-2024.01.02");
    EXPECT_TRUE(PaneHoldsAPicture(*dialog));

    // Cleared, the window fills again with the next card.
    ASSERT_TRUE(LiftCard());
    Click(*dialog, "clear");
    EXPECT_EQ(ui.Text("name"), "");
    FakeHd_PlaceCard(residentBlock.data(), photo.data(), nullptr);
    EXPECT_TRUE(tqtest::PumpUntil([&] { return ui.Text("name") == "张三"; }, kPatience));
  });
}

#if !defined(__SANITIZE_THREAD__)
// Something other than the pane's empty ground is drawn at `point`.
bool PaneDrawn(QWidget& window, const QPoint& point) {
  return window.grab().toImage().pixelColor(point) != QColor(0xD8, 0xD8, 0xD8);
}
#endif

// A touch of `master` on the sensor for its coming finger steps.
void Touch(const fpsynth::MasterPrint& master, const fpsynth::ImpressionParams& params, uint64_t seed) {
  const std::vector<uint8_t> record = fpsynth::WrapFirRecord(fpsynth::RenderImpression(master, params, seed));
  FakeZv_Picture(record.data(), static_cast<unsigned>(record.size()));
}

TEST_F(IdFpLive, FingerprintWindowEnrolsAndComparesSyntheticPrints) {
  FakeZv_Attach(1);
  FrameWnd frame(sdk_);
  frame.show();
  ASSERT_TRUE(frame.HasFpCollector());
  const fpsynth::MasterPrint finger = fpsynth::RandomMasterPrint(11);
  const fpsynth::MasterPrint stranger = fpsynth::RandomMasterPrint(29);

  WithDeviceWindow(frame, "read_fingerprint", [&] {
    scanner::FpCollectorDialog* dialog = frame.OpenFpCollectorDialog();
    ASSERT_NE(dialog, nullptr);
    scanner::Skin& ui = dialog->Ui();
    EXPECT_TRUE(ui.IsVisible("link"));
    QWidget* templateButton = ui.Find("template");
    ASSERT_TRUE(templateButton->isEnabled());
    // Clicks a button and waits until the loop it started has ended.
    const auto run = [&](const char* button) {
      Click(*dialog, button);
      EXPECT_FALSE(templateButton->isEnabled()) << button;
      return tqtest::PumpUntil([&] { return templateButton->isEnabled(); }, kPatience);
    };

    Touch(finger, fpsynth::CleanImpression(), 1);
    const int steps[] = {1, 0};
    FakeZv_Script(steps, 2);
    ASSERT_TRUE(run("template"));
    EXPECT_EQ(ui.Text("msg_info"), scanner::kTemplateTaken);
    ASSERT_NE(frame.GetFpTemplate(), nullptr);
    EXPECT_NE(frame.GetFpImage(), nullptr);
#if !defined(__SANITIZE_THREAD__)
    EXPECT_TRUE(tqtest::PumpUntil([&] { return PaneDrawn(*dialog, QPoint(106, 157)); }, kPatience));
    SaveScreenshot(*dialog, "fingerprint_window_enrolled");
#endif

    struct Round {
      const fpsynth::MasterPrint* master;
      double rotation, shiftY;
      QString decision;
    };
    const Round rounds[] = {{&finger, -4, 2, scanner::kSamePerson}, {&stranger, 0, 0, scanner::kOtherPerson}};
    const int finger_step[] = {1};
    for (const Round& round : rounds) {
      fpsynth::ImpressionParams params = fpsynth::CleanImpression();
      params.rotationDegrees = round.rotation;
      params.shiftY = round.shiftY;
      Touch(*round.master, params, 9);
      FakeZv_Script(finger_step, 1);
      ASSERT_TRUE(run("compare"));
      EXPECT_EQ(ui.Text("msg_info"), round.decision);
    }
#if !defined(__SANITIZE_THREAD__)
    EXPECT_TRUE(tqtest::PumpUntil([&] { return PaneDrawn(*dialog, QPoint(356, 157)); }, kPatience));
    SaveScreenshot(*dialog, "fingerprint_window_compared");
#endif

    // A template the matcher cannot read (one of another make, cut short):
    // the comparison fails and says so instead of naming another person.
    TqBuffer foreign = nullptr;
    ASSERT_EQ(TqCreateBuffer(16, &foreign), TQ_OK);
    unsigned char* bits = nullptr;
    TqGetBufferBits(foreign, &bits);
    std::fill(bits, bits + 16, 'A');
    frame.FpTemplate(nullptr, TQ_FP_NEW_FINGER, nullptr, foreign);
    TqDestroyBuffer(foreign);
    Touch(finger, fpsynth::CleanImpression(), 5);
    FakeZv_Script(finger_step, 1);
    ASSERT_TRUE(run("compare"));
    EXPECT_EQ(ui.Text("msg_info"), scanner::kCompareFailed);
  });
}

}  // namespace
}  // namespace scannertest
