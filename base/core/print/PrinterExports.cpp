// Printer exports: the common checks, then the print job.
#include <QApplication>
#include <QString>

#include "core/ExportGate.h"
#include "core/print/PrinterRecord.h"
#include "display/WindowHandles.h"

using tq::Gate;

extern "C" {

TQAPI TqResult TqOpenPrinter(TqWnd owner, TqPrinter* printer) {
  if (TqResult r = Gate().Out(printer)) return r;
  return tq::Guarded([&]() -> TqResult {
    // The dialog is a widget: it needs the widget application object.
    if (!tq::display::HasGuiApplication()) return TQ_E_FAILED;
    // The dialog may only be made on the GUI thread; elsewhere the call is refused before anything
    // is built.
    if (!tq::display::OnGuiThread()) return TQ_E_WRONG_THREAD;
    QWidget* window = owner ? tq::display::LiveWidget(owner) : nullptr;
    // A non-null owner handle that names no live widget is refused, not treated as no owner.
    if (owner && !window) return TQ_E_BAD_ARGUMENT;
    return tq::OpenPrinterWithDialog(window, printer);
  });
}

TQAPI TqResult TqOpenPrinterWithName(const wchar_t* name, TqPrinter* printer) {
  if (TqResult r = Gate().In(name).Out(printer)) return r;
  return tq::Guarded([&]() -> TqResult {
    // A named printer shows no dialog, so a QGuiApplication is enough here, unlike TqOpenPrinter's
    // widget application.
    if (!tq::HaveGuiApplication()) return TQ_E_FAILED;
    return tq::OpenNamedPrinter(QString::fromWCharArray(name), printer);
  });
}

TQAPI TqResult TqWriteImageToPrinter(TqPrinter printer, TqImage image) {
  if (TqResult r = Gate().Handle(printer).In(image)) return r;
  return tq::Guarded([&] { return tq::PrintImagePage(*printer, *image); });
}

TQAPI TqResult TqClosePrinter(TqPrinter printer) {
  if (TqResult r = Gate().Handle(printer)) return r;
  // EndPrintJob frees the record whatever it returns, so the handle is gone after this call.
  return tq::Guarded([&] { return tq::EndPrintJob(printer); });
}

}  // extern "C"
