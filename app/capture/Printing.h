#pragma once
// Printing one picture file through Qt PrintSupport (CUPS).
#include <string>

class QPrinter;
class QWidget;

namespace scanner {

// Paints the picture fitted to the printer's page, centred, aspect kept;
// false when the file is no readable picture or the printer cannot start.
bool PrintImageFile(const std::wstring& path, QPrinter& printer);

// Asks the user for a printer with the print dialog, then prints; false
// when the dialog was cancelled or printing failed.
bool PrintWithDialog(QWidget* owner, const std::wstring& path);

}  // namespace scanner
