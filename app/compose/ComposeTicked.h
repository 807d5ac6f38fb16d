#pragma once
// Composing the strip's ticked image files into one multi-page document.
#include <string>

namespace scanner {

class FrameWnd;

// Composes the ticked items that are image files, in strip order, into a new
// document under "<save path>/Image" with `extension` (".pdf" or ".tiff"),
// showing the composition window while it works, and adds the document to the
// strip when one was written. With no ticked image file the user is told so
// and nothing is made.
void ComposeTickedImages(FrameWnd& frame, const std::wstring& extension);

}  // namespace scanner
