#include "app/compose/ComposeTicked.h"

namespace scanner {

void ComposeTickedImages(FrameWnd& /*frame*/, const std::wstring& /*extension*/) {}

}  // namespace scanner
