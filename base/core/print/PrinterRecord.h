#pragma once
// The record behind TqPrinter: a started print job on a QPrinter (a CUPS
// printer, or a PDF file) and the painter that draws its pages. Pages are
// one image each, at the image's physical size. A job into a file writes
// beside it and replaces it only when the file came out whole.
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "TqBase.h"
#include "platform/PrintOutputFile.h"

struct TqPrinterRec {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<platform::PrintOutputFile> output;
  QPainter painter;
  int pages = 0;
};

class QWidget;

namespace tq {

// Starts the job on the printer (set up by the caller). 15: not started
// (for a file: no temporary file beside it, or it may not be replaced).
TqResult StartPrintJob(std::unique_ptr<QPrinter> printer, TqPrinterRec** out);
// Adds a page with the image's ROI. 15: the page could not be started or
// drawn (the job stays open).
TqResult PrintImagePage(TqPrinterRec& job, const TqImageRec& image);
// Ends the job and frees the record. A job without pages is cancelled, so
// nothing comes out of the printer. 15: the job could not be finished (for
// a file: it did not come out whole, and the target is left as it was).
TqResult EndPrintJob(TqPrinterRec* job);

// True when a QGuiApplication exists; printers need one.
bool HaveGuiApplication();

// Shows the print dialog over `owner` (may be null). 20: cancelled or no
// dialog could be shown; 15: the job could not be started.
TqResult OpenPrinterWithDialog(QWidget* owner, TqPrinterRec** out);
// 13: no printer of that name; 15: the job could not be started.
TqResult OpenNamedPrinter(const QString& name, TqPrinterRec** out);

}  // namespace tq
