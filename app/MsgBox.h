#pragma once
// The program's message box: text and an OK button. The box is 400 x 250
// and grows with its text, so the whole of it can be read: lines wrap
// (between the names of a list too), a file name wider than the box has its
// middle elided, and a message taller than the screen loses the middle of
// its longest lines (the names of a list) before it would lose its reason.
#include <QString>

#include "app/skin/SkinDialog.h"

namespace scanner {

class MsgBox : public SkinDialog {
 public:
  explicit MsgBox(QWidget* owner);
  // Shown at once when the box is open, else when it opens.
  void SetMsg(const QString& text);
  // The text as given (what the box shows may have names elided).
  const QString& Msg() const { return text_; }

  void Notify(const Notification& notification) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Sizes the box for text_ on the screen it opens on, and shows the text
  // as it fits.
  void Fit();
  // Moves the box wholly onto the screen's available area.
  void KeepOnScreen();

  QString text_;
};

// Shows `text` modally over `owner`.
void ShowMessage(QWidget* owner, const QString& text);

}  // namespace scanner
