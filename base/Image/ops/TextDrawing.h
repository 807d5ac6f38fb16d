#pragma once
// Text drawn on images with Qt: part of the window half. The SDK proper
// reaches it through WindowServices.
#include <cstdint>

#include "core/image/ImageRecord.h"
#include "core/sdk/LiveFonts.h"

namespace tq {

// Text with the font (turned by its escapement) whose bounding box has its
// top-left corner at ROI point (x, y) (see PixelOps.h for ROIs); `colour` is
// 0x00BBGGRR; the low byte of `opacity` counts: 0 draws nothing, 255 draws
// solid, values between blend each byte as
// dst + (((text - dst) x opacity x 257) >> 16). Clipped to the ROI.
// 3: null image, empty text, null font; 1: no GUI application to measure
// fonts with.
TqResult DrawImageText(TqImageRec* image, int32_t x, int32_t y, const wchar_t* text, const TqFontRec* font,
                       uint32_t colour, int32_t opacity);

}  // namespace tq
