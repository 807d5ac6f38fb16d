// The settings dialog: every control hands its value to the main window's
// option store at once, pages load what the store holds, and microphones
// follow the devices while the dialog is open.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>

#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/sdk/FontFace.h"
#include "app/settingsdlg/SettingDialog.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using scanner::FrameWnd;
using scanner::OptionStore;
using scanner::SettingDialog;

// Members are destroyed in reverse order, so the dialog goes before the frame it was opened on,
// and the frame before the sdk it was built over. Open must run before Control, Type, Choose,
// Slide or Tick, since they all reach the controls through `dialog`.
struct DialogFixture : ::testing::Test {
  DialogFixture() : frame(sdk) {}
  ~DialogFixture() override { frame.close(); }
  // Each call replaces any earlier dialog on the same store, so one test can reopen it to see what
  // a new visit loads.
  SettingDialog& Open(SettingDialog::Facts facts = {}) {
    dialog = std::make_unique<SettingDialog>(&frame, frame.Options(), std::move(facts));
    return *dialog;
  }
  // Looks a control up by its object name in the dialog's Ui; a name that is not found fails the
  // test and names the control.
  template <class T>
  T* Control(const char* name) {
    T* control = dialog->Ui().Find<T>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Clears the edit, then inserts one character at a time, so the dialog sees every text on the
  // way as typing would give it: "25" arrives as "2" and then "25".
  void Type(const char* edit, const QString& text) {
    QLineEdit* line = Control<QLineEdit>(edit);
    line->clear();
    for (const QChar c : text) line->insert(QString(c));
  }
  void Choose(const char* combo, int index) { Control<QComboBox>(combo)->setCurrentIndex(index); }
  void Slide(const char* slider, int value) { Control<QAbstractSlider>(slider)->setValue(value); }
  // Goes through the dialog's Ui selection, not a widget, the same call the tests use to switch
  // pages.
  void Tick(const char* option, bool on = true) { dialog->Ui().SetSelected(option, on, true); }

  RecordingSdk sdk;
  FrameWnd frame;
  std::unique_ptr<SettingDialog> dialog;
};

// Each page is selected before its controls are set. Every value is then read back from the store
// with no apply or OK step.
TEST_F(DialogFixture, EveryControlChangesItsOptionAtOnce) {
  SettingDialog& d = Open();
  OptionStore& o = frame.Options();
  d.Ui().SetSelected("capture", true, true);
  Tick("capture_vision", false);
  Tick("capture_voice", false);
  d.Ui().SetSelected("image_combine", true, true);
  Tick("image_combine_style_v");
  Tick("image_combine_align_stretch");
  Type("image_combine_gaps", "25");
  d.Ui().SetSelected("output", true, true);
  Choose("record_format", 4);
  Slide("record_quality", 20000);
  Choose("capture_format", 3);
  Slide("capture_quality", 90);
  Type("xdpi", "0");
  Type("ydpi", "600");
  Choose("name_style", 1);
  d.Ui().SetSelected("capture_barcode", true, true);
  Tick("capture_barcode_result_filename");
  d.Ui().SetSelected("watermark", true, true);
  Choose("time_watermark_format", 1);
  Slide("time_watermark_size", 700);
  Slide("text_watermark_opcity", 128);
  Slide("time_watermark_font_angle", 900);
  Type("text_watermark_text", "样本");
  // The text watermark text is checked only after this click has been notified.
  d.Notify({"click", "text_watermark_set_text"});

  EXPECT_EQ(o.GetCaptureVision(), 0);
  EXPECT_EQ(o.GetCaptureVoice(), 0);
  EXPECT_EQ(o.GetImageCombineStyle(), 1);
  EXPECT_EQ(o.GetImageCombineAlign(), 1);
  EXPECT_EQ(o.GetImageCombineGaps(), 25);
  EXPECT_EQ(o.GetRecordFormat(), 4);
  EXPECT_EQ(o.GetRecordQuality(), 20000);
  EXPECT_EQ(o.GetCaptureFormat(), 3);
  EXPECT_EQ(o.GetCaptureQuality(), 90);
  EXPECT_EQ(o.GetXDpi(), 0);
  EXPECT_EQ(o.GetYDpi(), 600);
  EXPECT_EQ(o.GetNameStyle(), 1);
  // Ticking the "filename" result choice stores result type 2.
  EXPECT_EQ(o.GetCaptureBarcodeResultType(), 2);
  EXPECT_EQ(o.GetTimeWatermarkFormat(), 1);
  EXPECT_EQ(o.GetTimeWatermarkSize(), 700);
  EXPECT_EQ(o.GetTextWatermarkOpacity(), 128);
  EXPECT_EQ(o.GetTextWatermarkText(), L"样本");
  // The angle goes with the font shown; with none chosen yet the font call
  // has no face and changes nothing.
  Choose("time_watermark_font_name", 0);
  std::wstring face;
  int32_t angle = 0;
  // Reads the face and angle back through out-pointers in one call. The face must equal the first
  // list entry and the angle the 900 slid earlier.
  o.GetTimeWatermarkFont(&face, &angle);
  EXPECT_EQ(QString::fromStdWString(face), Control<QComboBox>("time_watermark_font_name")->itemText(0));
  EXPECT_EQ(angle, 900);
}

// Type sends each prefix of the text, so every prefix that is a whole number in range is stored on
// the way.
TEST_F(DialogFixture, TypedNumbersCountOnlyOnceTheyAreWholeNumbers) {
  Open();
  OptionStore& o = frame.Options();
  std::vector<int32_t> intervals;
  Control<QLineEdit>("timer_capture_interval")->clear();
  for (const char* digit : {"1", "2", "0"}) {
    Control<QLineEdit>("timer_capture_interval")->insert(digit);
    // Sampled after each digit: "1", "12" and "120" each reach the store.
    intervals.push_back(o.GetTimerCaptureInterval());
  }
  EXPECT_EQ(intervals, (std::vector<int32_t>{1, 12, 120}));
  Type("timer_capture_interval", "abc");
  // Clearing stores nothing, and "a", "ab", "abc" are not numbers, so 120 stays.
  EXPECT_EQ(o.GetTimerCaptureInterval(), 120);
  Type("timer_capture_interval", "1001");
  EXPECT_EQ(o.GetTimerCaptureInterval(), 100);  // "100" was whole on the way, 1001 is refused

  // ParseInteger accepts "-5" (see the rules test), so it is the option's range, not the parser,
  // that keeps -5 out.
  const int32_t gaps = o.GetImageCombineGaps();
  Type("image_combine_gaps", "-5");
  EXPECT_EQ(o.GetImageCombineGaps(), gaps);  // neither the "-" nor -5 stored anything
  Type("xdpi", "65536");
  // Typing "65536" stores 6, 65, 655 and 6553 in turn; the last character is refused, leaving
  // 6553.
  EXPECT_EQ(o.GetXDpi(), 6553);
  Type("ydpi", "x7");
  // Neither "x" nor "x7" parses and the cleared text stores nothing, so YDPI keeps the 96 it had.
  EXPECT_EQ(o.GetYDpi(), 96);
}

TEST(SettingDialogRules, NumbersFoldersAndColours) {
  // ParseInteger trims outer spaces and refuses a bare sign, empty text, trailing letters, and
  // values beyond 32 bits.
  const std::pair<QString, std::optional<int32_t>> numbers[] = {
      {"12", 12}, {"0", 0}, {"-5", -5}, {" 7 ", 7}, {"-", std::nullopt}, {"", std::nullopt},
      {"12a", std::nullopt}, {"abc", std::nullopt}, {"99999999999", std::nullopt}};
  for (const auto& [text, value] : numbers) EXPECT_EQ(SettingDialog::ParseInteger(text), value) << text.toStdString();
  const std::pair<QString, QString> folders[] = {
      {"/", "/"}, {"/home/user/", "/home/user"}, {"/home/user", "/home/user"}, {"", ""}};
  // StoredFolder drops a trailing slash except on the root itself.
  for (const auto& [chosen, stored] : folders) EXPECT_EQ(SettingDialog::StoredFolder(chosen), stored);
  // The stored colour is read as 0x00BBGGRR. Low byte 0x11 becomes red and 0x33 blue, giving
  // opaque ARGB 0xFF112233. This is why 0x000000FF shows as "#ff0000" below.
  EXPECT_EQ(SettingDialog::SwatchColor(0x00332211).rgba(), 0xFF112233u);
}

TEST_F(DialogFixture, CustomPositionShowsItsSlidersAndMovesTheWatermarkToThem) {
  Open();
  OptionStore& o = frame.Options();
  // The x and y sliders are moved while hidden. They are stored only when the position index
  // changes, so the store then holds all three together.
  Slide("time_watermark_x_pos", 2500);  // hidden but live: the position setter takes it with the index
  Slide("time_watermark_y_pos", 7500);
  Choose("time_watermark_pos", 9);
  for (const char* name : {"time_watermark_x_pos", "time_watermark_y_pos", "time_watermark_x_pos_static"})
    EXPECT_TRUE(dialog->Ui().IsVisible(name)) << name;
  int32_t index = 0, x = 0, y = 0;
  o.GetTimeWatermarkPos(&index, &x, &y);
  EXPECT_EQ((std::tuple{index, x, y}), (std::tuple{9, 2500, 7500}));
  // Any preset index hides the custom sliders again and stores that index.
  Choose("time_watermark_pos", 3);
  EXPECT_FALSE(dialog->Ui().IsVisible("time_watermark_x_pos"));
  o.GetTimeWatermarkPos(&index, &x, &y);
  EXPECT_EQ(index, 3);
  // The text watermark's box is its own.
  EXPECT_FALSE(dialog->Ui().IsVisible("text_watermark_x_pos"));
}

// Values are put in the store before Open, so each page must load them. An uninstalled face and
// custom y 9000 must be shown as stored.
TEST_F(DialogFixture, PagesShowTheStoredValuesThatAreInRange) {
  OptionStore& o = frame.Options();
  o.SetTimeWatermarkPos(9, 100, 9000);
  o.SetTimeWatermarkFont(L"No Such Face 42", 1800);
  o.SetTimeWatermarkColor(0x000000FF);
  o.SetCaptureQuality(77);
  o.SetSavePath(L"/srv/扫描");
  o.SetCaptureBarcodeResultType(1);
  o.SetImageCombineAlign(1);
  SettingDialog& d = Open();
  EXPECT_EQ(Control<QComboBox>("time_watermark_pos")->currentIndex(), 9);
  EXPECT_TRUE(d.Ui().IsVisible("time_watermark_y_pos"));
  EXPECT_EQ(Control<QAbstractSlider>("time_watermark_y_pos")->value(), 9000);
  // A face that is not installed shows as the face drawn in its place.
  const std::wstring drawn = scanner::InstalledFontFace(L"No Such Face 42");
  EXPECT_EQ(scanner::FontFamilyOf(Control<QComboBox>("time_watermark_font_name")->currentText().toStdWString()),
            drawn);
  EXPECT_EQ(Control<QAbstractSlider>("time_watermark_font_angle")->value(), 1800);
  EXPECT_TRUE(Control<QWidget>("time_watermark_color")->styleSheet().contains("#ff0000"));
  d.Ui().SetSelected("output", true, true);
  // Selecting the output page shows page 3 of the "switch" stack.
  EXPECT_EQ(Control<QStackedWidget>("switch")->currentIndex(), 3);
  EXPECT_EQ(Control<QAbstractSlider>("capture_quality")->value(), 77);
  EXPECT_EQ(d.Ui().Text("save_path"), QStringLiteral("/srv/扫描"));
  d.Ui().SetSelected("capture_barcode", true, true);
  EXPECT_TRUE(d.Ui().IsSelected("capture_barcode_result_file"));
  d.Ui().SetSelected("image_combine", true, true);
  EXPECT_TRUE(d.Ui().IsSelected("image_combine_align_stretch"));
  // Loading raised no change.
  EXPECT_EQ(o.GetCaptureQuality(), 77);
}

// Whatever fonts the machine has: the lists offer its scalable faces, each
// drawn in itself, and a stored face it lacks shows as the face really drawn.
TEST_F(DialogFixture, FontListsOfferScalableFacesAndShowTheFaceReallyDrawn) {
  OptionStore& o = frame.Options();
  o.SetTextWatermarkFont(L"微软雅黑", 0);
  Open();
  QComboBox* fonts = Control<QComboBox>("text_watermark_font_name");
  QStringList scalable;
  // The expected list is every scalable, non-private family in the font database's order.
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family)) scalable << family;
  QStringList listed;
  for (int i = 0; i < fonts->count(); ++i) listed << fonts->itemText(i);
  EXPECT_EQ(listed, scalable);
  // Every listed face resolves to itself, so choosing any entry stores what is drawn.
  for (const QString& face : listed)
    EXPECT_EQ(QString::fromStdWString(scanner::InstalledFontFace(face.toStdWString())), face);

  const QString drawn = QString::fromStdWString(scanner::InstalledFontFace(L"微软雅黑"));
  // FontFamilyOf strips a bracketed foundry before comparing case-insensitively. The current entry
  // is checked only when the substitute for the missing face is in the list.
  bool drawnIsListed = false;
  for (const QString& face : listed)
    drawnIsListed |=
        QString::fromStdWString(scanner::FontFamilyOf(face.toStdWString())).compare(drawn, Qt::CaseInsensitive) == 0;
  if (drawnIsListed) {
    EXPECT_EQ(QString::fromStdWString(scanner::FontFamilyOf(fonts->currentText().toStdWString())).toLower(),
              drawn.toLower());
  }
  // The angle works with the face as stored, shown or not.
  Slide("text_watermark_font_angle", 900);
  std::wstring face;
  int32_t angle = 0;
  o.GetTextWatermarkFont(&face, &angle);
  EXPECT_EQ(face, L"微软雅黑");
  EXPECT_EQ(angle, 900);
  // Choosing a listed face stores that face.
  if (fonts->count() > 1) {
    // Picks an index other than the current one, so the choice is a real change.
    const int other = fonts->currentIndex() == 0 ? 1 : 0;
    Choose("text_watermark_font_name", other);
    o.GetTextWatermarkFont(&face, &angle);
    EXPECT_EQ(QString::fromStdWString(face), fonts->itemText(other));
    EXPECT_EQ(angle, 900);
  }
}

// Qt names a family several foundries make "Family [Foundry]".
TEST(FontFace, FoundryInBracketsNamesTheFamily) {
  // Only a trailing " [x]" with a name before it and text inside is removed. A bare "[UKWN]",
  // empty brackets, or brackets mid-name are kept.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"C059 [UKWN]", L"C059"},   {L"Nimbus Sans [urw]", L"Nimbus Sans"}, {L"Noto Sans CJK SC", L"Noto Sans CJK SC"},
      {L"[UKWN]", L"[UKWN]"},      {L"A []", L"A []"},                     {L"Odd [x] name", L"Odd [x] name"},
      {L"微软雅黑", L"微软雅黑"},
  };
  for (const auto& [face, family] : cases) EXPECT_EQ(scanner::FontFamilyOf(face), family);
  // An installed family named with a foundry is drawn as itself, not as a
  // stand-in face.
  const QStringList families = QFontDatabase::families();
  if (families.isEmpty()) GTEST_SKIP() << "no fonts at all";
  // The first installed family is stripped of any foundry. A made-up foundry added back must still
  // be returned unchanged.
  const std::wstring family = scanner::FontFamilyOf(families.front().toStdWString());
  const std::wstring withFoundry = family + L" [Foundry]";
  EXPECT_EQ(scanner::InstalledFontFace(family), family);
  EXPECT_EQ(scanner::InstalledFontFace(withFoundry), withFoundry);
}

TEST_F(DialogFixture, ColourAndFolderChoosersStoreWhatWasChosenAndCancelKeepsIt) {
  SettingDialog& d = Open();
  OptionStore& o = frame.Options();
  std::optional<uint32_t> answer = 0x00123456;
  uint32_t offered = 0;
  // The chooser is given the stored colour and returns an optional; an empty answer means cancel
  // and the store keeps its value.
  d.SetColorChooser([&](uint32_t stored) {
    offered = stored;
    return answer;
  });
  o.SetTextWatermarkColor(0x00ABCDEF);
  d.Notify({"click", "text_watermark_color"});
  EXPECT_EQ(offered, 0x00ABCDEFu);
  EXPECT_EQ(o.GetTextWatermarkColor(), 0x00123456u);
  answer.reset();
  d.Notify({"click", "text_watermark_color"});
  EXPECT_EQ(o.GetTextWatermarkColor(), 0x00123456u);

  const std::wstring before = o.GetSavePath();
  QString openedIn;
  // An empty QString from the folder chooser means cancel. The chooser opens at the stored save
  // path either way.
  d.SetFolderChooser([&](const QString& start) {
    openedIn = start;
    return QString();
  });
  d.Notify({"click", "set_save_path"});
  EXPECT_EQ(o.GetSavePath(), before);
  EXPECT_EQ(openedIn.toStdWString(), before);
  // A chosen folder is stored and also shown in the "save_path" text.
  d.SetFolderChooser([](const QString&) { return QStringLiteral("/"); });
  d.Notify({"click", "set_save_path"});
  EXPECT_EQ(o.GetSavePath(), L"/");
  EXPECT_EQ(d.Ui().Text("save_path"), "/");
}

TEST_F(DialogFixture, RecordingAndTimerLockTheirControlsForTheWholeVisit) {
  bool recording = true;
  // The facts are two callables. Recording is switched off right after Open, yet its controls stay
  // disabled, so they are read when the dialog opens.
  SettingDialog& d = Open({[&] { return recording; }, [] { return true; }});
  recording = false;
  d.Ui().SetSelected("output", true, true);
  for (const char* name : {"microphone", "record_format", "record_quality", "timer_capture_interval"})
    EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;
  EXPECT_TRUE(Control<QWidget>("capture_format")->isEnabled());
}

TEST(SettingDialogMicrophones, DevicesArrivingAndLeavingWhileOpenUpdateTheList) {
  RecordingSdk sdk;
  sdk.audioDevices = 2;
  FrameWnd frame(sdk);
  OptionStore& options = frame.Options();
  options.SetMikeIndex(1);
  QStringList seen;
  int selectedAfter = -2;
  // The click opens the dialog modally, so the checks run from a zero timer inside its event loop
  // and Notify returns only after Close.
  frame.Tools()->SetOnSettingsOpen([&](SettingDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&] {
      auto* list = dialog.Ui().Find<QComboBox>("microphone");
      dialog.Ui().SetSelected("capture", true, true);
      // The stored microphone index 1 is selected when the capture page loads.
      EXPECT_EQ(list->currentIndex(), 1);
      frame.DeviceChanged(nullptr, 2, 1, 2);  // the selected one leaves
      EXPECT_EQ(list->count(), 1);
      EXPECT_EQ(list->currentIndex(), -1);
      frame.DeviceChanged(nullptr, 2, 1, 1);  // a new one comes and is selected
      for (int i = 0; i < list->count(); ++i) seen.append(list->itemText(i));
      selectedAfter = list->currentIndex();
      list->setCurrentIndex(0);  // the user picks the first
      dialog.Close(0);
    });
  });
  frame.Notify({"click", "settingbtn"});
  // After the device changes, the store's microphone names equal the list, and the user's pick of
  // entry 0 is stored.
  EXPECT_EQ(seen, options.GetMikeNames());
  EXPECT_EQ(seen.size(), 2);
  EXPECT_EQ(selectedAfter, 1);
  EXPECT_EQ(options.GetMikeIndex(), 0);
  // Closing the dialog clears the frame's handle to it.
  EXPECT_EQ(frame.Tools()->OpenSettingDialog(), nullptr);
  frame.close();
}

}  // namespace
}  // namespace scannertest
