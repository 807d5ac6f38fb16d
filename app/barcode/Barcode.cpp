/*
 * Fills the skin's "result" box with the barcode texts and shows the window modally over its
 * owner; a skin without that box shows none.
 */
#include "app/barcode/Barcode.h"

#include <QTextEdit>

namespace scanner {

Barcode::Barcode(QWidget* owner) : SkinDialog(owner, "TqScannerBarcode", "barcode", QSize(600, 400)) {}

void Barcode::SetResult(const QString& text) {
  if (auto* box = Ui().Find<QTextEdit>("result")) box->setPlainText(text);
}

void ShowBarcodeResult(QWidget* owner, const QString& text) {
  Barcode window(owner);
  window.SetResult(text);
  window.ShowModal();
}

}  // namespace scanner
