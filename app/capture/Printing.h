#pragma once
// Printing one picture file, every page of it, through Qt PrintSupport
// (CUPS). The pages are decoded by the SDK, so every picture the program
// writes prints, TIFF documents of many pages included.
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
// then left as it was.
bool PrintImageFile(Sdk& sdk, const std::wstring& path, QPrinter& printer);

// Asks the user for a printer with the print dialog, then prints.
PrintOutcome PrintWithDialog(Sdk& sdk, QWidget* owner, const std::wstring& path);

}  // namespace scanner
