#include "core/print/PrintDialog.h"

#include <QEvent>
#include <QPrintDialog>
#include <QScreen>
#include <QWidget>

#include "core/print/PrinterRecord.h"

namespace tq {
namespace {

QRect ReferenceRect(const QWidget& dialog, const QWidget* owner) {
  if (owner) return owner->isWindow() ? owner->frameGeometry() : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  const QScreen* screen = dialog.screen();
  return screen ? screen->availableGeometry() : dialog.frameGeometry();
}

// Moves the dialog once it is shown and has its final size.
class CentreOnShow : public QObject {
 public:
  explicit CentreOnShow(QWidget* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(watched);
      dialog->move(CentreDialogOnOwner(dialog->frameGeometry(), ReferenceRect(*dialog, owner_)));
    }
    return false;
  }

 private:
  QWidget* owner_;
};

}  // namespace

QPoint CentreDialogOnOwner(const QRect& dialog, const QRect& reference) {
  return {reference.left() + (reference.width() - dialog.width()) / 2,
          reference.top() + (reference.height() - dialog.height()) / 2};
}

TqResult OpenPrinterWithDialog(QWidget* owner, TqPrinterRec** out) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), owner);
  // Whole jobs of whole images only: no selection, no page range, and no
  // file output the caller did not ask for.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  CentreOnShow centre(owner);
  dialog.installEventFilter(&centre);
  if (dialog.exec() != QDialog::Accepted) return TQ_E_CANCELLED;
  return StartPrintJob(std::move(printer), out);
}

}  // namespace tq
