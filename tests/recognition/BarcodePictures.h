#pragma once
// Pictures with real barcodes, made with the ZXing writer, for the shipped
// engine's tests and the decode benchmark.
#include <cstdint>
#include <string>

#include "TqBase.h"

namespace recotest {

enum class Symbology { kQrCode, kCode128, kEan13 };

// Draws the code (black on the picture, no quiet zone of its own) into the
// image's picture with its top-left corner at (x, y) of the whole image,
// `width` x `height` pixels (the code is scaled by whole pixels and centred
// in that box). Works on grey and colour images. Gives the box of the black
// pixels drawn, in pixels of the whole image.
ImageROI DrawBarcode(TqImage image, Symbology symbology, const std::wstring& text, int32_t x, int32_t y, int32_t width,
                 int32_t height);

// A white image of the size and type.
TqImage WhiteImage(int32_t width, int32_t height, int32_t type);

}  // namespace recotest
