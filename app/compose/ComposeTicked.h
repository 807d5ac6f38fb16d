#pragma once
// Composing the strip's ticked image files into one multi-page document.
#include <string>
#include <vector>

namespace scanner {

class FrameWnd;

// Composes the ticked items that are image files, in strip order, into a new
// document under "<save path>/Image" with `extension` (".pdf" or ".tiff"),
// showing the composition window while it works, and adds the document to the
// strip when one was written. With no ticked image file the user is told so
// and nothing is made. `tickedWhenAsked`, when not empty, are the files
// that were ticked when the user asked (the strip's menu opened) and are
// composed instead: some have left the strip since, their files gone, and
// are told as left out. What was not saved is told with the folder it was
// to go into.
void ComposeTickedImages(FrameWnd& frame, const std::wstring& extension,
                         const std::vector<std::wstring>& tickedWhenAsked = {});

}  // namespace scanner
