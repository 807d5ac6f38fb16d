#pragma once
// The settings dialog: five pages of the user's options. It keeps no values
// of its own: each page is loaded from the main window's option store when
// its tab is chosen, and every change of a control goes to the store at
// once (watermark changes show in the live picture at once). There is no
// OK or Cancel; the main window writes the settings file at exit.
#include <QColor>
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

#include "app/skin/SkinDialog.h"

namespace scanner {

class OptionStore;

class SettingDialog : public SkinDialog {
 public:
  // What the dialog needs to know of the main window while it is open.
  struct Facts {
    std::function<bool()> isRecording;
    std::function<bool()> isTimerCaptureOn;
  };
  SettingDialog(QWidget* owner, OptionStore& options, Facts facts);

  // Microphones coming and going while the dialog is open.
  void AddMicrophone(const QString& name);
  void SelectMicrophone(int32_t index);  // -1 clears the selection; no event
  void RemoveMicrophone(int32_t index);

  // Seams for the colour and folder choosers (tests answer without a
  // dialog). The colour chooser gets the stored colour (0x00BBGGRR) and
  // gives the chosen one, or nothing when cancelled; the folder chooser
  // opens in the stored save folder and gives a folder or an empty text.
  void SetColorChooser(std::function<std::optional<uint32_t>(uint32_t)> chooser) { chooseColor_ = std::move(chooser); }
  void SetFolderChooser(std::function<QString(const QString& start)> chooser) { chooseFolder_ = std::move(chooser); }

  void Notify(const Notification& notification) override;

  // The skin's form of a stored colour: opaque, red, green, blue.
  static QColor SwatchColor(uint32_t colorref);
  // The whole text as a decimal integer; nothing for a text that is not
  // one yet (empty, a lone sign, letters), so half-typed input is never
  // taken for a value.
  static std::optional<int32_t> ParseInteger(const QString& text);
  // A chosen folder as stored: one trailing "/" removed, except from the
  // root itself.
  static QString StoredFolder(const QString& folder);

 private:
  void OnOpen();
  void LoadPage(const QString& tab);
  void LoadWatermarkPage();
  void LoadCapturePage();
  void LoadImageCombinePage();
  void LoadOutputPage();
  void LoadBarcodePage();

  void ShowWatermarkPos(const QString& prefix, int32_t index, int32_t x, int32_t y);
  void ShowWatermarkFont(const QString& prefix, const std::wstring& name, int32_t angle);
  void ShowColor(const QString& prefix, uint32_t colorref);
  void ShowCombo(const QString& name, int32_t index, int32_t max);
  void ShowSlider(const QString& name, int32_t value, int32_t min, int32_t max);
  void ShowEdit(const QString& name, const QString& text);
  void ShowOption(const QString& name, bool selected);
  void ShowCustomPlace(const QString& prefix, bool shown);

  int SliderValue(const QString& name) const;
  int ComboIndex(const QString& name) const;
  QString ComboText(const QString& name) const;
  void ChangePos(const QString& prefix);
  void ChangeFont(const QString& prefix);
  void ChooseColor(const QString& prefix);
  void ChooseFolder();
  void OnTextChanged(const QString& name, const QString& text);
  void OnItemSelect(const QString& name, int index);
  void OnValueChanged(const QString& name, int value);
  void OnSelectChanged(const QString& name, bool selected);

  OptionStore& options_;
  Facts facts_;
  std::function<std::optional<uint32_t>(uint32_t)> chooseColor_;
  std::function<QString(const QString&)> chooseFolder_;
  // Per watermark, the font list's entry shown in place of a stored face
  // that is not installed (-1 when the stored face itself is shown).
  QHash<QString, int> standInFont_;
};

}  // namespace scanner
