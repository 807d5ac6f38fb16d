#pragma once
// Rows of the low-memory helper that hand an export a large picture (8000 x
// 6000 colour): a save into a stream as TIFF, a barcode read and an OCR read.
#include <string>

namespace lowmemory {

// Runs the row's export on the picture as it is (the common road) and
// writes its result and what it gave (the stream's size, the barcodes' or
// the page's text) as two lines to `report`; then runs it once more, on the
// same picture and into things made before, with `spareMiB` of address space
// left, and ends the process with that call's result as its exit code.
// `folder` holds text.png, the lines the OCR row pastes into its picture.
// Returns 100 for an unknown row, 101 when a step before the calls failed.
int RunPictureRow(const std::string& row, unsigned spareMiB, const std::string& folder, const std::string& report);

}  // namespace lowmemory
