// The main window's ID card and fingerprint services and the two device
// windows, against the recording SDK: readers and collectors that come and
// go, the fields of each kind of card, and the fingerprint window's states
// and decisions.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "IdFpTestSupport.h"
#include "RecordingSdk.h"
#include "app/idfp/FpCollectorDialog.h"
#include "app/idfp/IdCardFields.h"
#include "app/idfp/IdReaderDialog.h"

namespace scannertest {
namespace {

using scanner::FpCollectorDialog;
using scanner::FrameWnd;
using scanner::IdReaderDialog;

// Handles built from integers, so tests can pass a manager and a device to the services and
// compare them by value. kArrival and kRemoval are the event argument given to IdReaderChanged and
// FpCollectorChanged.
const Handle kManager = reinterpret_cast<Handle>(0x10);
const Handle kDevice = reinterpret_cast<Handle>(0x20);
enum { kArrival = 1, kRemoval = 2 };

// Image and buffer handles built from integers, so a test can tell which handle reached the SDK:
// ImageAt(0x7100) passed in must come back in sdk.shown.
TqImage ImageAt(uintptr_t address) { return reinterpret_cast<TqImage>(address); }
TqBuffer BufferAt(uintptr_t address) { return reinterpret_cast<TqBuffer>(address); }

// Counts exact matches of a call name among the calls the recording SDK logged; sdk.calls.clear()
// restarts every count.
size_t CountOf(const RecordingSdk& sdk, const std::string& call) {
  return static_cast<size_t>(std::count(sdk.calls.begin(), sdk.calls.end(), call));
}

TEST(IdReaderService, OneReaderFollowsArrivalsAndRemovalsWhileTheWindowIsOpen) {
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  WithDeviceWindow(frame, "read_idcard", [&] {
    IdReaderDialog* dialog = frame.OpenIdReaderDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Ui().IsVisible("unlink"));
    EXPECT_FALSE(dialog->Ui().IsVisible("link"));
    // No reader has arrived yet, so opening the window starts no reading and shows the unlinked
    // state.
    EXPECT_EQ(CountOf(sdk, "StartReadIdCard"), 0u);
#if !defined(__SANITIZE_THREAD__)
    SaveScreenshot(*dialog, "idcard_window_detached");
#endif

    // Index 0 arrives while the window is open. The reader is created, reading starts once, and
    // the link indicator replaces the unlink one.
    frame.IdReaderChanged(kManager, 0, kArrival);
    EXPECT_TRUE(frame.HasIdReader());
    EXPECT_TRUE(dialog->Ui().IsVisible("link"));
    EXPECT_FALSE(dialog->Ui().IsVisible("unlink"));
    EXPECT_EQ(CountOf(sdk, "StartReadIdCard"), 1u);

    // A second reader is left alone, and so is the removal of its index.
    frame.IdReaderChanged(kManager, 1, kArrival);
    // With sdk.idReaderIndex at 0, removing index 1 must not touch the open reader: CreateIdReader
    // stays at one call and DestroyIdReader at none.
    sdk.idReaderIndex = 0;
    frame.IdReaderChanged(kManager, 1, kRemoval);
    EXPECT_EQ(CountOf(sdk, "CreateIdReader"), 1u);
    EXPECT_EQ(CountOf(sdk, "DestroyIdReader"), 0u);

    // Cleared so that the sequence checked below comes from this removal alone, which stops
    // reading before destroying the reader.
    sdk.calls.clear();
    frame.IdReaderChanged(kManager, 0, kRemoval);
    EXPECT_FALSE(frame.HasIdReader());
    EXPECT_TRUE(dialog->Ui().IsVisible("unlink"));
    EXPECT_EQ(sdk.Only({"StopReadIdCard", "DestroyIdReader"}),
              (std::vector<std::string>{"StopReadIdCard", "DestroyIdReader"}));

    // A reader that cannot be opened leaves none; the next arrival tries again.
    sdk.createDeviceResult = TQ_E_NOT_READY;
    // The failed creation leaves HasIdReader false, so the same arrival succeeds once
    // createDeviceResult is back to TQ_OK.
    frame.IdReaderChanged(kManager, 0, kArrival);
    EXPECT_FALSE(frame.HasIdReader());
    sdk.createDeviceResult = TQ_OK;
    frame.IdReaderChanged(kManager, 0, kArrival);
    EXPECT_TRUE(frame.HasIdReader());
    // Cleared so the checks after the window closes see only the calls made by closing.
    sdk.calls.clear();
  });
  // Closing takes the photo pane down and stops reading; the reader stays.
  EXPECT_EQ(sdk.Only({"DestroyShow", "StopReadIdCard"}), (std::vector<std::string>{"DestroyShow", "StopReadIdCard"}));
  // Once closed, the window is no longer reachable from the frame, while the reader is kept for
  // the next opening.
  EXPECT_EQ(frame.OpenIdReaderDialog(), nullptr);
  EXPECT_TRUE(frame.HasIdReader());

  // Opened again with the reader there, the window reads at once.
  sdk.calls.clear();
  // Second opening with the reader present: reading starts at once, with one StartReadIdCard since
  // the clear above.
  WithDeviceWindow(frame, "read_idcard", [&] {
    EXPECT_TRUE(frame.OpenIdReaderDialog()->Ui().IsVisible("link"));
    EXPECT_EQ(CountOf(sdk, "StartReadIdCard"), 1u);
  });
  // Each opening placed one photo pane, so two places were recorded; the first is 150 by 200 at
  // (31, 57).
  ASSERT_EQ(sdk.showPlaces.size(), 2u);
  EXPECT_EQ(sdk.showPlaces[0], QRect(31, 57, 150, 200));
}

// One card as the SDK delivers it. texts maps SDK field ids to strings, and shown gives the
// expected text for each entry of labels, in the same order.
struct CardCase {
  const char* what;
  int32_t type;
  std::vector<std::pair<int32_t, std::wstring>> texts;
  // name, sex, nation, birth y/m/d, number, address, office, valid date,
  // number caption, nation caption
  std::vector<QString> shown;
};

TEST(IdReaderWindow, EachKindOfCardShowsItsOwnFields) {
  // A validity period joins start year, month and day with dots and adds the end after a dash:
  // 2015.03.12-2025.03.12, or 2006.07.01-长期 when the end field holds only text. A foreigner's name
  // is the Chinese name, a space, then the English one, or the English one alone. The number and
  // nation captions depend on the card type.
  const CardCase cases[] = {
      {"resident card",
       TQ_IDI_TYPE_IDCARD,
       {{1, L"张三"}, {2, L"男"}, {3, L"汉"}, {4, L"1990"}, {5, L"1"}, {6, L"5"}, {7, L"北京市东城区景山前街4号"},
        {8, L"110101199001051234"}, {9, L"北京市公安局东城分局"}, {10, L"2015"}, {11, L"03"}, {12, L"12"},
        {13, L"2025"}, {14, L"03"}, {15, L"12"}},
       {"张三", "男", "汉", "1990", "1", "5", "110101199001051234", "北京市东城区景山前街4号", "北京市公安局东城分局",
        "2015.03.12-2025.03.12", "身份证号：", "民族："}},
      {"resident card without end",
       TQ_IDI_TYPE_IDCARD,
       {{1, L"李四"}, {10, L"2006"}, {11, L"07"}, {12, L"01"}, {13, L"长期"}},
       {"李四", "", "", "", "", "", "", "", "", "2006.07.01-长期", "身份证号：", "民族："}},
      {"foreigner's card",
       TQ_IDI_TYPE_IDCARD2,
       {{31, L"SMITHJOHN"}, {32, L"男"}, {33, L"USA110085050101"}, {34, L"USA"}, {35, L"史密斯"}, {36, L"2018"},
        {37, L"05"}, {38, L"01"}, {39, L"2028"}, {40, L"05"}, {41, L"01"}, {42, L"1985"}, {43, L"05"}, {44, L"01"},
        {46, L"1500"}},
       {"史密斯 SMITHJOHN", "男", "USA", "1985", "05", "01", "USA110085050101", "", "1500", "2018.05.01-2028.05.01",
        "证件号码：", "国籍："}},
      {"foreigner's card without a Chinese name",
       TQ_IDI_TYPE_IDCARD2,
       {{31, L"DOEJANE"}},
       {"DOEJANE", "", "", "", "", "", "", "", "", "", "证件号码：", "国籍："}},
      {"residence permit",
       TQ_IDI_TYPE_IDCARD3,
       {{61, L"陈大文"}, {62, L"女"}, {63, L"1988"}, {64, L"7"}, {65, L"8"}, {66, L"广东省深圳市福田区"},
        {67, L"810000198807080022"}, {68, L"深圳市公安局"}, {69, L"2019"}, {70, L"01"}, {71, L"02"}, {72, L"2024"},
        {73, L"01"}, {74, L"02"}, {75, L"H60000000"}},
       {"陈大文", "女", "H60000000", "1988", "7", "8", "810000198807080022", "广东省深圳市福田区", "深圳市公安局",
        "2019.01.02-2024.01.02", "身份证号：", "通行证号："}},
  };
  // Window controls in the order of CardCase::shown, with the two captions last.
  const char* labels[] = {"name",   "sex",     "nation",     "birthyear",      "birthmonth",    "birthday",
                          "number", "address", "office",     "valid_date",     "number_caption", "nation_caption"};
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  // The reader arrives before the window opens, so reading is already going when the steps run.
  frame.IdReaderChanged(kManager, 0, kArrival);
  WithDeviceWindow(frame, "read_idcard", [&] {
    IdReaderDialog* dialog = frame.OpenIdReaderDialog();
    ASSERT_NE(dialog, nullptr);
    // All cases go through the same open window in turn, so a field a card lacks must be cleared:
    // 李四's card expects an empty sex where the card before it showed 男.
    for (const CardCase& c : cases) {
      RecordingSdk::Card card;
      card.type = c.type;
      for (const auto& [field, text] : c.texts) card.texts[field] = text;
      frame.IdCardRead(kDevice, RecordingSdk::AsIdInfo(card));
      // The case and label are streamed into each failure message, so a mismatch names its card
      // and field.
      for (size_t i = 0; i < std::size(labels); ++i) EXPECT_EQ(dialog->Ui().Text(labels[i]), c.shown[i]) << c.what << ": " << labels[i];
    }
  });
}

TEST(IdReaderWindow, PhotoGoesToThePaneAndClearEmptiesTheWindowUntilTheNextCard) {
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  frame.IdReaderChanged(kManager, 0, kArrival);
  WithDeviceWindow(frame, "read_idcard", [&] {
    IdReaderDialog* dialog = frame.OpenIdReaderDialog();
    ASSERT_NE(dialog, nullptr);
    // The photo pane's handle, expected as the first half of each pair the SDK is asked to show.
    const Handle pane = dialog->Photo()->Get();
    RecordingSdk::Card card;
    card.texts[1] = L"张三";
    card.face = ImageAt(0x7000);
    frame.IdCardRead(kDevice, RecordingSdk::AsIdInfo(card));
    ASSERT_EQ(sdk.shown.size(), 1u);
    EXPECT_EQ(sdk.shown[0], std::make_pair(pane, card.face));

    // A card without a photo leaves the pane as it was.
    RecordingSdk::Card bare;
    bare.texts[1] = L"王五";
    frame.IdCardRead(kDevice, RecordingSdk::AsIdInfo(bare));
    EXPECT_EQ(sdk.shown.size(), 1u);
    EXPECT_EQ(CountOf(sdk, "ClearShowImage"), 0u);

    // Clear empties the pane with one ClearShowImage call and blanks each data field; the two
    // captions are left out of this check.
    Click(*dialog, "clear");
    EXPECT_EQ(CountOf(sdk, "ClearShowImage"), 1u);
    for (const char* label : {"name", "sex", "nation", "birthyear", "birthmonth", "birthday", "number", "address",
                              "office", "valid_date"})
      EXPECT_TRUE(dialog->Ui().Text(label).isEmpty()) << label;
    EXPECT_EQ(CountOf(sdk, "StopReadIdCard"), 0u);  // reading goes on
    // The same card read again after clearing fills the name and shows the photo a second time, so
    // clearing does not stop later cards.
    frame.IdCardRead(kDevice, RecordingSdk::AsIdInfo(card));
    EXPECT_EQ(dialog->Ui().Text("name"), "张三");
    EXPECT_EQ(sdk.shown.size(), 2u);
  });
  // Without the window, cards go nowhere.
  RecordingSdk::Card card;
  // No expectation follows: the read must simply return when there is no window to fill.
  frame.IdCardRead(kDevice, RecordingSdk::AsIdInfo(card));
}

// The fingerprint window over a collector that has arrived.
class FpWindow : public ::testing::Test {
 protected:
  // Each test starts with collector 0 arrived, so the window opens linked with both buttons on.
  void SetUp() override { frame.FpCollectorChanged(kManager, 0, kArrival); }

  // Runs `steps` with the window open.
  void Open(const std::function<void(FpCollectorDialog&)>& steps) {
    // An ASSERT failure inside this lambda returns only from it; WithDeviceWindow still closes the
    // window afterwards.
    WithDeviceWindow(frame, "read_fingerprint", [&] {
      ASSERT_NE(frame.OpenFpCollectorDialog(), nullptr);
      steps(*frame.OpenFpCollectorDialog());
    });
  }
  static QString Message(FpCollectorDialog& dialog) { return dialog.Ui().Text("msg_info"); }
  // Checks that the compare button agrees with the template button and returns their shared state,
  // so one call covers both buttons.
  static bool ButtonsEnabled(FpCollectorDialog& dialog) {
    const bool enabled = dialog.Ui().Find("template")->isEnabled();
    EXPECT_EQ(dialog.Ui().Find("compare")->isEnabled(), enabled);
    return enabled;
  }
  // A template taken with the window open: its image and buffer.
  void TakeTemplate(FpCollectorDialog& dialog, TqImage image, TqBuffer buffer) {
    // Starts the template loop, then delivers a new finger carrying both an image and a buffer,
    // the result that completes a round.
    Click(dialog, "template");
    frame.FpTemplate(kDevice, TQ_FP_NEW_FINGER, image, buffer);
  }

  // Declared before frame, so the SDK is built first and outlives the frame, since members are
  // destroyed in reverse order.
  RecordingSdk sdk;
  FrameWnd frame{sdk};
};

TEST_F(FpWindow, TemplateRoundPromptsKeepsAPairAndComesBackToIdle) {
  Open([&](FpCollectorDialog& dialog) {
    EXPECT_TRUE(dialog.Ui().IsVisible("link"));
    EXPECT_TRUE(ButtonsEnabled(dialog));

    // Starting the template loop enables detection once and turns both buttons off until a result
    // arrives.
    Click(dialog, "template");
    EXPECT_EQ(CountOf(sdk, "EnableFpCollectorGetFpTemplateDetect"), 1u);
    EXPECT_FALSE(ButtonsEnabled(dialog));
    // Prompts follow the finger state: no finger asks for a press, and the same finger still down
    // asks for a lift.
    frame.FpTemplate(kDevice, TQ_FP_NO_FINGER, nullptr, nullptr);
    EXPECT_EQ(Message(dialog), scanner::kPressFinger);
    frame.FpTemplate(kDevice, TQ_FP_SAME_FINGER, nullptr, nullptr);
    EXPECT_EQ(Message(dialog), scanner::kLiftFinger);

    // A finger without a template: shown, nothing kept, the loop runs on.
    frame.FpTemplate(kDevice, TQ_FP_NEW_FINGER, ImageAt(0x7100), nullptr);
    // The image goes to the template pane even though no buffer came with it.
    EXPECT_EQ(sdk.shown.back(), std::make_pair(dialog.TemplatePane()->Get(), ImageAt(0x7100)));
    EXPECT_EQ(frame.GetFpImage(), nullptr);
    EXPECT_EQ(frame.GetFpTemplate(), nullptr);
    EXPECT_FALSE(ButtonsEnabled(dialog));
    EXPECT_EQ(CountOf(sdk, "DisableFpCollectorDetect"), 0u);

    // An image and a buffer together complete the round: the message says so, detection is
    // disabled once and the buttons come back.
    frame.FpTemplate(kDevice, TQ_FP_NEW_FINGER, ImageAt(0x7200), BufferAt(0x7300));
    EXPECT_EQ(Message(dialog), scanner::kTemplateTaken);
    EXPECT_EQ(CountOf(sdk, "DisableFpCollectorDetect"), 1u);
    EXPECT_TRUE(ButtonsEnabled(dialog));
    // Copies, not the loop's own objects.
    EXPECT_NE(frame.GetFpImage(), nullptr);
    // The frame keeps its own copies, so its handles differ from the ones the loop delivered.
    EXPECT_NE(frame.GetFpImage(), ImageAt(0x7200));
    EXPECT_NE(frame.GetFpTemplate(), nullptr);
    EXPECT_NE(frame.GetFpTemplate(), BufferAt(0x7300));

    // The second template replaces the first, and the first copies go.
    const TqImage firstImage = frame.GetFpImage();
    const TqBuffer firstTemplate = frame.GetFpTemplate();
    sdk.calls.clear();
    TakeTemplate(dialog, ImageAt(0x7400), BufferAt(0x7500));
    EXPECT_NE(frame.GetFpImage(), firstImage);
    EXPECT_NE(frame.GetFpTemplate(), firstTemplate);
    // Replacing the pair destroys the old copies: exactly one buffer and one image.
    EXPECT_EQ(CountOf(sdk, "DestroyBuffer"), 1u);
    EXPECT_EQ(CountOf(sdk, "DestroyImage"), 1u);

    // A copy that cannot be made keeps the last pair whole.
    const TqBuffer kept = frame.GetFpTemplate();
    // With cloning failing as TQ_E_NO_MEMORY, the new template is not kept and the earlier buffer
    // handle stays.
    sdk.cloneResult = TQ_E_NO_MEMORY;
    TakeTemplate(dialog, ImageAt(0x7600), BufferAt(0x7700));
    EXPECT_EQ(frame.GetFpTemplate(), kept);
    sdk.cloneResult = TQ_OK;
  });
  // Reopened, the window shows the kept template's finger at once.
  const TqImage kept = frame.GetFpImage();
  // Cleared so that front() is the first image shown by the reopened window.
  sdk.shown.clear();
  Open([&](FpCollectorDialog& dialog) {
    ASSERT_FALSE(sdk.shown.empty());
    EXPECT_EQ(sdk.shown.front(), std::make_pair(dialog.TemplatePane()->Get(), kept));
  });
}

struct DecisionCase {
  const char* what;
  TqResult compareResult;
  int32_t match;
  QString shown;
};

TEST_F(FpWindow, ComparisonShowsTheDecisionOrTheFailure) {
  // A successful comparison shows kSamePerson for match 1 and kOtherPerson for 0. Either failing
  // result shows kCompareFailed whatever the match value.
  const DecisionCase cases[] = {
      {"same finger", TQ_OK, 1, scanner::kSamePerson},
      {"another finger", TQ_OK, 0, scanner::kOtherPerson},
      {"matcher failed", TQ_E_BAD_ARGUMENT, 0, scanner::kCompareFailed},
      {"engine failed", TQ_E_NOT_FOUND, 0, scanner::kCompareFailed},
  };
  Open([&](FpCollectorDialog& dialog) {
    // Before any template: said so, and no loop starts.
    Click(dialog, "compare");
    EXPECT_EQ(Message(dialog), scanner::kNoTemplate);
    EXPECT_EQ(CountOf(sdk, "EnableFpCollectorGetFpFeatureDetect"), 0u);

    // One template is taken here and kept for every case below.
    TakeTemplate(dialog, ImageAt(0x7200), BufferAt(0x7300));
    const TqBuffer kept = frame.GetFpTemplate();
    const TqImage keptImage = frame.GetFpImage();
    for (const DecisionCase& c : cases) {
      sdk.compareResult = c.compareResult;
      sdk.compareMatch = c.match;
      // Cleared for each case so that exactly one comparison per feature can be asserted.
      sdk.compared.clear();
      Click(dialog, "compare");
      EXPECT_FALSE(ButtonsEnabled(dialog)) << c.what;
      // The feature delivered while compare runs is matched as the pair (kept template, delivered
      // buffer), and its image goes to the compare pane.
      frame.FpFeature(kDevice, TQ_FP_NEW_FINGER, ImageAt(0x7800), BufferAt(0x7900));
      EXPECT_EQ(Message(dialog), c.shown) << c.what;
      ASSERT_EQ(sdk.compared.size(), 1u) << c.what;
      EXPECT_EQ(sdk.compared[0], std::make_pair(kept, BufferAt(0x7900))) << c.what;
      EXPECT_EQ(sdk.shown.back(), std::make_pair(dialog.ComparePane()->Get(), ImageAt(0x7800))) << c.what;
      // The buttons return after each decision, failures included, so the next case can click
      // compare again.
      EXPECT_TRUE(ButtonsEnabled(dialog)) << c.what;
    }
    // A feature changes nothing that is kept.
    EXPECT_EQ(frame.GetFpTemplate(), kept);
    EXPECT_EQ(frame.GetFpImage(), keptImage);
  });
}

TEST_F(FpWindow, LoopsThatDoNotStartOrStopAndACollectorThatGoes) {
  Open([&](FpCollectorDialog& dialog) {
    // A loop that cannot start: buttons stay, nothing shown.
    sdk.detectResult = TQ_E_BUSY;
    // TQ_E_BUSY from starting detection leaves both buttons enabled and the message empty.
    Click(dialog, "template");
    EXPECT_TRUE(ButtonsEnabled(dialog));
    EXPECT_TRUE(Message(dialog).isEmpty());
    sdk.detectResult = TQ_OK;

    // A loop that cannot be stopped after its result keeps the buttons off.
    sdk.stopDetectResult = TQ_E_WRONG_THREAD;
    // With stopDetectResult failing, the template is still taken and announced, but the buttons
    // stay off.
    TakeTemplate(dialog, ImageAt(0x7200), BufferAt(0x7300));
    EXPECT_EQ(Message(dialog), scanner::kTemplateTaken);
    EXPECT_FALSE(ButtonsEnabled(dialog));
    sdk.stopDetectResult = TQ_OK;

    // The collector goes in the middle of a comparison.
    frame.FpCollectorChanged(kManager, 0, kArrival);  // already open: nothing
    EXPECT_EQ(CountOf(sdk, "CreateFpCollector"), 1u);
    sdk.calls.clear();
    // With fpCollectorIndex at 0, the removal matches the open collector, so its detection is
    // disabled before the collector is destroyed.
    sdk.fpCollectorIndex = 0;
    frame.FpCollectorChanged(kManager, 0, kRemoval);
    EXPECT_EQ(sdk.Only({"DisableFpCollectorDetect", "DestroyFpCollector"}),
              (std::vector<std::string>{"DisableFpCollectorDetect", "DestroyFpCollector"}));
    EXPECT_FALSE(frame.HasFpCollector());
    EXPECT_TRUE(dialog.Ui().IsVisible("unlink"));
    EXPECT_TRUE(Message(dialog).isEmpty());
    EXPECT_FALSE(ButtonsEnabled(dialog));

    // A fresh arrival restores the link indicator and turns both buttons back on.
    frame.FpCollectorChanged(kManager, 0, kArrival);
    EXPECT_TRUE(dialog.Ui().IsVisible("link"));
    EXPECT_TRUE(ButtonsEnabled(dialog));
    // Cleared so the checks after closing see only the calls made by closing.
    sdk.calls.clear();
  });
  // Closing takes both panes down, the comparison's first, then stops.
  EXPECT_EQ(sdk.Only({"DestroyShow", "DisableFpCollectorDetect"}),
            (std::vector<std::string>{"DestroyShow", "DestroyShow", "DisableFpCollectorDetect"}));
  // This single opening placed two panes; the second is 150 by 200 at (281, 57).
  ASSERT_EQ(sdk.showPlaces.size(), 2u);
  EXPECT_EQ(sdk.showPlaces[1], QRect(281, 57, 150, 200));
}

}  // namespace
}  // namespace scannertest
