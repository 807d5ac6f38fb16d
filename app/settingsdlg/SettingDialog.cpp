/*
 * Shows and edits the options held in an OptionStore. The constructor sets the colour and folder
 * chooser callbacks, then OnOpen fills the font and microphone lists and loads the watermark page.
 * Each LoadXPage reads the store and pushes values into controls through the Show helpers, which
 * block signals and skip out-of-range values, so loading never writes back. User events come
 * through Notify, which dispatches by type to handlers that read the controls and call the store's
 * setters. Time and text watermarks share code through name prefixes and the WatermarkSetters
 * tables.
 */
#include "app/settingsdlg/SettingDialog.h"

#include <QAbstractSlider>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <algorithm>
#include <iterator>

#include "app/sdk/FontFace.h"
#include "app/settings/OptionStore.h"

namespace scanner {
namespace {

// The position in this array is the page index in the "switch" stack and the case in LoadPage. A
// new tab must keep all three in step.
constexpr const char* kTabs[] = {"watermark", "capture", "image_combine", "output", "capture_barcode"};
// The index here is the stored barcode result type 0..2. It is used both ways: LoadBarcodePage
// picks a name by type, and OnSelectChanged finds a type by name.
constexpr const char* kBarcodeResults[] = {"capture_barcode_result_text", "capture_barcode_result_file",
                                           "capture_barcode_result_filename"};

// Inclusive at both ends: InRange(9, 0, 9) is true.
bool InRange(int32_t value, int32_t min, int32_t max) { return value >= min && value <= max; }

// Time watermark setters and their text twins share a shape.
struct WatermarkSetters {
  void (OptionStore::*pos)(int32_t, int32_t, int32_t);
  void (OptionStore::*font)(const std::wstring&, int32_t);
  void (OptionStore::*color)(uint32_t);
  // The one getter in the table. ChooseColor needs it to seed the colour dialog and to show what
  // the store kept after setting.
  uint32_t (OptionStore::*getColor)() const;
  void (OptionStore::*opacity)(uint8_t);
  void (OptionStore::*size)(int32_t);
};
const WatermarkSetters kTimeSetters = {&OptionStore::SetTimeWatermarkPos,     &OptionStore::SetTimeWatermarkFont,
                                       &OptionStore::SetTimeWatermarkColor,   &OptionStore::GetTimeWatermarkColor,
                                       &OptionStore::SetTimeWatermarkOpacity, &OptionStore::SetTimeWatermarkSize};
const WatermarkSetters kTextSetters = {&OptionStore::SetTextWatermarkPos,     &OptionStore::SetTextWatermarkFont,
                                       &OptionStore::SetTextWatermarkColor,   &OptionStore::GetTextWatermarkColor,
                                       &OptionStore::SetTextWatermarkOpacity, &OptionStore::SetTextWatermarkSize};
// Any prefix other than "time_watermark" selects the text setters, including an empty one.
const WatermarkSetters& SettersOf(const QString& prefix) {
  return prefix == "time_watermark" ? kTimeSetters : kTextSetters;
}

// The entry of a font list that draws with `face`'s family; -1 when none.
int FontListIndex(const QComboBox& fonts, const std::wstring& face) {
  // Both the target and each entry go through FontFamilyOf, so names sharing a family match
  // ignoring case. The first such entry wins.
  const std::wstring family = FontFamilyOf(face);
  for (int i = 0; i < fonts.count(); ++i)
    if (QString::fromStdWString(FontFamilyOf(fonts.itemText(i).toStdWString()))
            .compare(QString::fromStdWString(family), Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// "time_watermark" or "text_watermark" for a control of either box.
QString PrefixOf(const QString& name) {
  // Empty for any other name. The handlers then build comparisons such as prefix + "_pos" from the
  // empty prefix.
  if (name.startsWith("time_watermark")) return "time_watermark";
  if (name.startsWith("text_watermark")) return "text_watermark";
  return {};
}

}  // namespace

SettingDialog::SettingDialog(QWidget* owner, OptionStore& options, Facts facts)
    : SkinDialog(owner, "TqScannerSetting", "setting", QSize(708, 400)), options_(options), facts_(std::move(facts)) {
  // Converts between the stored 0x00BBGGRR value and QColor, and returns nullopt when the dialog
  // is cancelled so nothing is stored.
  chooseColor_ = [this](uint32_t stored) -> std::optional<uint32_t> {
    QColorDialog dialog(SwatchColor(stored), this);
    // The custom colour slots are reset to white before each pick, so swatches from an earlier
    // pick do not carry over.
    for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QColor chosen = dialog.selectedColor();
    // Red goes to the low byte and blue to bits 16 to 23. Pure red (255,0,0) gives 0x0000FF, and
    // pure blue gives 0xFF0000.
    return static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
           static_cast<uint32_t>(chosen.blue()) << 16;
  };
  // getExistingDirectory returns an empty string on cancel, which ChooseFolder treats as no
  // choice.
  chooseFolder_ = [this](const QString& start) { return QFileDialog::getExistingDirectory(this, QString(), start); };
  // The controls are filled now, so a test or the user sees them at once;
  // nothing of this raises an event.
  OnOpen();
}

// The inverse of the packing above. Low and high bytes swap and alpha is made opaque, so stored
// 0x0000FF becomes ARGB 0xFFFF0000, red.
QColor SettingDialog::SwatchColor(uint32_t colorref) {
  return QColor::fromRgb(0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF));
}

// Base 10 after trimming surrounding whitespace. " 12 " gives 12; "0x10", "12a", an empty string,
// or a number beyond int gives nullopt.
std::optional<int32_t> SettingDialog::ParseInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

// Drops one trailing slash but keeps the root. "/home/a/" becomes "/home/a", and "/" stays "/".
QString SettingDialog::StoredFolder(const QString& folder) {
  if (folder.size() > 1 && folder.endsWith('/')) return folder.chopped(1);
  return folder;
}

void SettingDialog::OnOpen() {
  // Scalable faces only: the watermark is drawn at any size. Chinese faces
  // are among them when installed.
  QStringList faces;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family)) faces.append(family);
  for (const char* combo : {"time_watermark_font_name", "text_watermark_font_name"}) {
    if (auto* box = Ui().Find<QComboBox>(combo)) {
      const QSignalBlocker blocker(box);
      box->addItems(faces);
      // No entry is selected until ShowWatermarkFont picks the stored face. The blocker keeps this
      // from reaching the store as a choice.
      box->setCurrentIndex(-1);
    }
  }
  if (auto* microphones = Ui().Find<QComboBox>("microphone")) {
    const QSignalBlocker blocker(microphones);
    microphones->addItems(options_.GetMikeNames());
    microphones->setCurrentIndex(-1);
  }
  // Either callback may be empty, so each is tested before it is called. The disabled controls
  // stay disabled for the life of the dialog.
  if (facts_.isRecording && facts_.isRecording())
    for (const char* name : {"microphone", "record_format", "record_quality"}) Ui().SetEnabled(name, false);
  if (facts_.isTimerCaptureOn && facts_.isTimerCaptureOn()) Ui().SetEnabled("timer_capture_interval", false);
  LoadPage("watermark");
}

void SettingDialog::AddMicrophone(const QString& name) {
  if (auto* microphones = Ui().Find<QComboBox>("microphone")) {
    const QSignalBlocker blocker(microphones);
    microphones->addItem(name);
  }
}

// The signal blocker keeps the main window's moves of the list from coming back as SetMikeIndex
// calls.
void SettingDialog::SelectMicrophone(int32_t index) {
  if (auto* microphones = Ui().Find<QComboBox>("microphone")) {
    const QSignalBlocker blocker(microphones);
    // An index outside the list clears the selection. A stored index 3 with two microphones shows
    // none.
    microphones->setCurrentIndex(InRange(index, 0, microphones->count() - 1) ? index : -1);
  }
}

void SettingDialog::RemoveMicrophone(int32_t index) {
  if (auto* microphones = Ui().Find<QComboBox>("microphone")) {
    // The main window has moved its own selection already.
    const QSignalBlocker blocker(microphones);
    microphones->removeItem(index);
  }
}

void SettingDialog::LoadPage(const QString& tab) {
  // Index of tab in kTabs. An unknown name gives the array size and returns before any page
  // changes.
  const int page = static_cast<int>(std::find(std::begin(kTabs), std::end(kTabs), tab) - std::begin(kTabs));
  if (page >= static_cast<int>(std::size(kTabs))) return;
  if (auto* pages = Ui().Find<QStackedWidget>("switch")) pages->setCurrentIndex(page);
  switch (page) {
    case 0: LoadWatermarkPage(); break;
    case 1: LoadCapturePage(); break;
    case 2: LoadImageCombinePage(); break;
    case 3: LoadOutputPage(); break;
    // Only page 4 reaches the default, since page is below 5 here.
    default: LoadBarcodePage(); break;
  }
}

void SettingDialog::LoadWatermarkPage() {
  // The same locals carry the time values and then the text values.
  int32_t index = 0, x = 0, y = 0, angle = 0;
  std::wstring face;
  options_.GetTimeWatermarkPos(&index, &x, &y);
  ShowWatermarkPos("time_watermark", index, x, y);
  options_.GetTextWatermarkPos(&index, &x, &y);
  ShowWatermarkPos("text_watermark", index, x, y);
  options_.GetTimeWatermarkFont(&face, &angle);
  ShowWatermarkFont("time_watermark", face, angle);
  options_.GetTextWatermarkFont(&face, &angle);
  ShowWatermarkFont("text_watermark", face, angle);
  ShowColor("time_watermark", options_.GetTimeWatermarkColor());
  ShowSlider("time_watermark_opcity", options_.GetTimeWatermarkOpacity(), 0, 255);
  ShowSlider("time_watermark_size", options_.GetTimeWatermarkSize(), 0, 10000);
  ShowCombo("time_watermark_format", options_.GetTimeWatermarkFormat(), 1);
  ShowColor("text_watermark", options_.GetTextWatermarkColor());
  ShowSlider("text_watermark_opcity", options_.GetTextWatermarkOpacity(), 0, 255);
  ShowSlider("text_watermark_size", options_.GetTextWatermarkSize(), 0, 10000);
  // An empty stored text leaves the edit as the layout has it.
  if (!options_.GetTextWatermarkText().empty())
    ShowEdit("text_watermark_text", QString::fromStdWString(options_.GetTextWatermarkText()));
}

void SettingDialog::LoadCapturePage() {
  ShowOption("capture_vision", options_.GetCaptureVision() != 0);
  ShowOption("capture_voice", options_.GetCaptureVoice() != 0);
  ShowEdit("timer_capture_interval", QString::number(options_.GetTimerCaptureInterval()));
  SelectMicrophone(options_.GetMikeIndex());
}

void SettingDialog::LoadImageCombinePage() {
  const int32_t style = options_.GetImageCombineStyle();
  // A style outside 0..1 leaves both radio buttons untouched, and so does an alignment below.
  if (InRange(style, 0, 1)) ShowOption(style == 0 ? "image_combine_style_h" : "image_combine_style_v", true);
  const int32_t align = options_.GetImageCombineAlign();
  if (InRange(align, 0, 1)) ShowOption(align == 0 ? "image_combine_align_center" : "image_combine_align_stretch", true);
  ShowEdit("image_combine_gaps", QString::number(options_.GetImageCombineGaps()));
}

void SettingDialog::LoadOutputPage() {
  ShowCombo("record_format", options_.GetRecordFormat(), 4);
  ShowSlider("record_quality", options_.GetRecordQuality(), 10000, 1000000);
  ShowCombo("capture_format", options_.GetCaptureFormat(), 4);
  ShowSlider("capture_quality", options_.GetCaptureQuality(), 1, 100);
  ShowEdit("xdpi", QString::number(options_.GetXDpi()));
  ShowEdit("ydpi", QString::number(options_.GetYDpi()));
  ShowCombo("name_style", options_.GetNameStyle(), 1);
  // An empty save path leaves the edit as it is.
  if (!options_.GetSavePath().empty()) ShowEdit("save_path", QString::fromStdWString(options_.GetSavePath()));
}

void SettingDialog::LoadBarcodePage() {
  const int32_t type = options_.GetCaptureBarcodeResultType();
  if (InRange(type, 0, 2)) ShowOption(kBarcodeResults[type], true);
}

void SettingDialog::ShowCustomPlace(const QString& prefix, bool shown) {
  // The four x/y controls are shown only for list index 9, the free placement.
  for (const char* part : {"_x_pos_static", "_x_pos", "_y_pos_static", "_y_pos"}) Ui().SetVisible(prefix + part, shown);
}

void SettingDialog::ShowWatermarkPos(const QString& prefix, int32_t index, int32_t x, int32_t y) {
  // All or nothing: one value out of range skips the whole position display.
  if (!InRange(index, 0, 9) || !InRange(x, 0, 10000) || !InRange(y, 0, 10000)) return;
  ShowCombo(prefix + "_pos", index, 9);
  ShowCustomPlace(prefix, index == 9);
  ShowSlider(prefix + "_x_pos", x, 0, 10000);
  ShowSlider(prefix + "_y_pos", y, 0, 10000);
}

void SettingDialog::ShowWatermarkFont(const QString& prefix, const std::wstring& name, int32_t angle) {
  if (name.empty() || !InRange(angle, 0, 3600)) return;
  if (auto* fonts = Ui().Find<QComboBox>(prefix + "_font_name")) {
    // An exact, case-sensitive match of the stored name is tried first.
    int match = fonts->findText(QString::fromStdWString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored face this machine lacks (the default is a Windows face) shows
    // as the face its text is really drawn in.
    const bool standIn = match < 0;
    if (standIn) match = FontListIndex(*fonts, InstalledFontFace(name));
    const QSignalBlocker blocker(fonts);
    if (match >= 0) fonts->setCurrentIndex(match);
    // Holds the index shown as a substitute, or -1 for an exact match or when no entry matched.
    // ChangeFont compares against it: while the list still shows index k, the stored face is kept.
    // Picking any other entry sends that entry's text.
    standInFont_[prefix] = standIn ? match : -1;
  }
  ShowSlider(prefix + "_font_angle", angle, 0, 3600);
}

void SettingDialog::ShowColor(const QString& prefix, uint32_t colorref) {
  if (QWidget* swatch = Ui().Find(prefix + "_color"))
    swatch->setStyleSheet(QString("background: %1;").arg(SwatchColor(colorref).name()));
}

void SettingDialog::ShowCombo(const QString& name, int32_t index, int32_t max) {
  auto* combo = Ui().Find<QComboBox>(name);
  // Valid indices run from 0 to max inclusive. A missing combo or an index outside that range
  // changes nothing.
  if (!combo || !InRange(index, 0, max)) return;
  const QSignalBlocker blocker(combo);
  combo->setCurrentIndex(index);
}

void SettingDialog::ShowSlider(const QString& name, int32_t value, int32_t min, int32_t max) {
  auto* slider = Ui().Find<QAbstractSlider>(name);
  // A value outside [min, max] is not clamped. The slider keeps its current position instead.
  if (!slider || !InRange(value, min, max)) return;
  const QSignalBlocker blocker(slider);
  slider->setValue(value);
}

void SettingDialog::ShowEdit(const QString& name, const QString& text) {
  QWidget* edit = Ui().Find(name);
  if (!edit) return;
  const QSignalBlocker blocker(edit);
  Ui().SetText(name, text);
}

void SettingDialog::ShowOption(const QString& name, bool selected) { Ui().SetSelected(name, selected, false); }

int SettingDialog::SliderValue(const QString& name) const {
  // Ui() is non-const, hence the cast. A missing slider reads 0, a missing combo -1, and a missing
  // text empty.
  auto* slider = const_cast<SettingDialog*>(this)->Ui().Find<QAbstractSlider>(name);
  return slider ? slider->value() : 0;
}

int SettingDialog::ComboIndex(const QString& name) const {
  auto* combo = const_cast<SettingDialog*>(this)->Ui().Find<QComboBox>(name);
  return combo ? combo->currentIndex() : -1;
}

QString SettingDialog::ComboText(const QString& name) const {
  auto* combo = const_cast<SettingDialog*>(this)->Ui().Find<QComboBox>(name);
  return combo ? combo->currentText() : QString();
}

// All three controls are read, so changing one sends the current values of the other two with it.
void SettingDialog::ChangePos(const QString& prefix) {
  (options_.*SettersOf(prefix).pos)(ComboIndex(prefix + "_pos"), SliderValue(prefix + "_x_pos"),
                                     SliderValue(prefix + "_y_pos"));
}

void SettingDialog::ChangeFont(const QString& prefix) {
  // While the list shows the stand-in of the stored face, or nothing, the
  // angle goes with the stored face: moving the slider is no choice of face.
  const int shown = ComboIndex(prefix + "_font_name");
  std::wstring face = ComboText(prefix + "_font_name").toStdWString();
  if (shown < 0 || shown == standInFont_.value(prefix, -1)) {
    int32_t storedAngle = 0;
    if (prefix == "time_watermark") options_.GetTimeWatermarkFont(&face, &storedAngle);
    else options_.GetTextWatermarkFont(&face, &storedAngle);
  }
  (options_.*SettersOf(prefix).font)(face, SliderValue(prefix + "_font_angle"));
}

void SettingDialog::ChooseColor(const QString& prefix) {
  const WatermarkSetters& setters = SettersOf(prefix);
  // Cancelling the picker stores nothing. After a pick, the swatch is redrawn from the getter, so
  // it shows what the store kept.
  const std::optional<uint32_t> chosen = chooseColor_((options_.*setters.getColor)());
  if (!chosen) return;
  (options_.*setters.color)(*chosen);
  ShowColor(prefix, (options_.*setters.getColor)());
}

void SettingDialog::ChooseFolder() {
  // The chooser opens in the folder pictures go to now.
  const QString folder = StoredFolder(chooseFolder_(QString::fromStdWString(options_.GetSavePath())));
  // StoredFolder turns an empty cancel result into empty too, so nothing is shown or stored.
  if (folder.isEmpty()) return;  // cancelled
  ShowEdit("save_path", folder);
  options_.SetSavePath(folder.toStdWString());
}

void SettingDialog::Notify(const Notification& n) {
  if (n.type == "click") {
    if (n.sender == "closebtn") Close(0);
    else if (n.sender == "time_watermark_color" || n.sender == "text_watermark_color") ChooseColor(PrefixOf(n.sender));
    else if (n.sender == "text_watermark_set_text") options_.SetTextWatermarkText(Ui().Text("text_watermark_text").toStdWString());
    else if (n.sender == "set_save_path") ChooseFolder();
  } else if (n.type == "selectchanged") {
    OnSelectChanged(n.sender, n.value != 0);
  } else if (n.type == "itemselect") {
    OnItemSelect(n.sender, n.value);
  } else if (n.type == "textchanged") {
    OnTextChanged(n.sender, n.text);
  } else if (n.type == "valuechanged") {
    OnValueChanged(n.sender, n.value);
  }
}

void SettingDialog::OnSelectChanged(const QString& name, bool selected) {
  if (std::find(std::begin(kTabs), std::end(kTabs), name) != std::end(kTabs)) {
    // A tab button being deselected does nothing; only the newly selected tab loads.
    if (selected) LoadPage(name);
  } else if (name == "capture_vision") {
    options_.SetCaptureVision(selected ? 1 : 0);
  } else if (name == "capture_voice") {
    options_.SetCaptureVoice(selected ? 1 : 0);
  } else if (!selected) {
    // The option of a group that was left: its neighbour reports the choice.
  } else if (name == "image_combine_style_h" || name == "image_combine_style_v") {
    // Horizontal stores 0 and vertical stores 1, matching the order LoadImageCombinePage reads.
    options_.SetImageCombineStyle(name.endsWith("_v") ? 1 : 0);
  } else if (name == "image_combine_align_center" || name == "image_combine_align_stretch") {
    options_.SetImageCombineAlign(name.endsWith("_stretch") ? 1 : 0);
  } else {
    const auto* type = std::find(std::begin(kBarcodeResults), std::end(kBarcodeResults), name);
    if (type != std::end(kBarcodeResults))
      options_.SetCaptureBarcodeResultType(static_cast<int32_t>(type - std::begin(kBarcodeResults)));
  }
}

void SettingDialog::OnItemSelect(const QString& name, int index) {
  const QString prefix = PrefixOf(name);
  // For names without a watermark prefix, the prefix is empty and these tests fail, so the name
  // falls through to the plain names below.
  if (name == prefix + "_pos") {
    // Visibility follows the list at once, before the store is told.
    ShowCustomPlace(prefix, index == 9);
    ChangePos(prefix);
  } else if (name == prefix + "_font_name") {
    ChangeFont(prefix);
  } else if (name == "time_watermark_format") {
    options_.SetTimeWatermarkFormat(index);
  } else if (name == "record_format") {
    options_.SetRecordFormat(index);
  } else if (name == "capture_format") {
    options_.SetCaptureFormat(index);
  } else if (name == "name_style") {
    options_.SetNameStyle(index);
  } else if (name == "microphone") {
    options_.SetMikeIndex(index);
  }
}

void SettingDialog::OnTextChanged(const QString& name, const QString& text) {
  // Text that is not a whole number sends nothing. While a field is cleared to type a new value,
  // the store keeps the last number.
  const std::optional<int32_t> value = ParseInteger(text);
  if (!value) return;
  if (name == "timer_capture_interval") options_.SetTimerCaptureInterval(*value);
  else if (name == "xdpi") options_.SetXDpi(*value);
  else if (name == "ydpi") options_.SetYDpi(*value);
  else if (name == "image_combine_gaps") options_.SetImageCombineGaps(*value);
}

void SettingDialog::OnValueChanged(const QString& name, int value) {
  const QString prefix = PrefixOf(name);
  if (name == prefix + "_x_pos" || name == prefix + "_y_pos") ChangePos(prefix);
  else if (name == prefix + "_font_angle") ChangeFont(prefix);
  else if (name == prefix + "_opcity") (options_.*SettersOf(prefix).opacity)(static_cast<uint8_t>(value & 0xFF));
  else if (name == prefix + "_size") (options_.*SettersOf(prefix).size)(value);
  else if (name == "record_quality") options_.SetRecordQuality(value);
  else if (name == "capture_quality") options_.SetCaptureQuality(value);
}

}  // namespace scanner
