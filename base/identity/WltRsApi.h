#pragma once
// Entry points of the card-photo decoder library "WltRS.dll" (libWltRS.so),
// as the readers call it. Declared once here for the SDK and for the test
// fake that stands in for it.
extern "C" {

// Decodes the card photo in the file `wltPath` (8-bit path in the system code
// page, ending in ".wlt") and writes it as a BMP file of the same path with
// ".bmp" in place of ".wlt". mode: 2. Returns 1 when the BMP was written.
int GetBmp(const char* wltPath, int mode);

}  // extern "C"
