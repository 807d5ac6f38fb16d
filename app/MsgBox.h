#pragma once
// The program's message box: one line of text and an OK button.
#include <QString>

#include "app/skin/SkinDialog.h"

namespace scanner {

class MsgBox : public SkinDialog {
 public:
  explicit MsgBox(QWidget* owner);
  // Shown at once when the box is open, else when it opens.
  void SetMsg(const QString& text);
  const QString& Msg() const { return text_; }

  void Notify(const Notification& notification) override;

 private:
  QString text_;
};

// Shows `text` modally over `owner`.
void ShowMessage(QWidget* owner, const QString& text);

}  // namespace scanner
