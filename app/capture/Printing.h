#pragma once
// Printing one picture file, every page of it, through Qt PrintSupport
// (CUPS). The pages are decoded by the SDK, so every picture the program
// writes prints, TIFF documents of many pages included.
#include <QString>
#include <functional>
#include <string>

#include "app/sdk/Sdk.h"

class QPrinter;
class QWidget;

namespace scanner {

enum class PrintOutcome {
  kPrinted,
  kCancelled,  // the user closed the print dialog without printing
  kFailed,     // no readable picture, or the printer did not take it
};

// Paints each page of the picture fitted to a page of the printer, centred,
// aspect kept; false when the file is no readable picture, a page cannot be
// decoded or the printer cannot start, and, when the printer prints into a
// file, when the file did not come out whole (a full disk): that file is
// then left as it was. `error`, when asked, gets the system's reason where
// one is known (the output file could not be made or kept: EROFS on a
// read-only disk), else 0.
bool PrintImageFile(Sdk& sdk, const std::wstring& path, QPrinter& printer, int* error = nullptr);

// Why a print failed, where the system gave a reason: its error, and the
// file the job printed into when that file is what failed (it could not
// be made, or did not come out whole on a full disk); "" for a printer.
struct PrintFailure {
  int error = 0;
  std::wstring output;
};

// Asks the user for a printer with the print dialog, then prints; `failure`
// as for PrintImageFile, with the file printed into.
PrintOutcome PrintWithDialog(Sdk& sdk, QWidget* owner, const std::wstring& path, PrintFailure* failure = nullptr);

// How the program's windows print a picture (a seam for tests): the outcome,
// with the system's reason of a failure in `failure` where one is known.
using PrintPicture = std::function<PrintOutcome(const std::wstring& path, PrintFailure* failure)>;

// What the user is told when the picture at `path` did not print: the
// picture's name, the file printed into where that failed, and the reason.
QString PrintFailedMessage(const std::wstring& path, const PrintFailure& failure);

}  // namespace scanner
