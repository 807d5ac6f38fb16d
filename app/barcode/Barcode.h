#pragma once
// The result window of barcode capture: the texts read, one per line, in a
// read-only box with a vertical scroll bar. "closebtn" closes it with 0.
#include <QString>

#include "app/skin/SkinDialog.h"

namespace scanner {

class Barcode : public SkinDialog {
 public:
  explicit Barcode(QWidget* owner);
  // The texts, each ended by "\r\n". Call between construction and ShowModal.
  void SetResult(const QString& text);
};

// Shows `text` modally over `owner`.
void ShowBarcodeResult(QWidget* owner, const QString& text);

}  // namespace scanner
