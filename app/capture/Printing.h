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

// Asks the user for a printer with the print dialog, then prints; `error`
// as for PrintImageFile.
PrintOutcome PrintWithDialog(Sdk& sdk, QWidget* owner, const std::wstring& path, int* error = nullptr);

// How the program's windows print a picture (a seam for tests): the outcome,
// with the system's reason of a failure in `error` where one is known.
using PrintPicture = std::function<PrintOutcome(const std::wstring& path, int* error)>;

// What the user is told when the picture at `path` did not print, with the
// reason for `error` where one is known.
QString PrintFailedMessage(const std::wstring& path, int error);

}  // namespace scanner
