#pragma once
// The shipped barcode engine's decoding, shared by its entry points and the
// benchmark that compares it with calling the decoder directly.
#include <ZXing/DecodeHints.h>

namespace tq::engines {

// Every symbology the barcode manager knows, searched hard and in every
// orientation.
ZXing::DecodeHints BarcodeEngineHints(int maxCount);

}  // namespace tq::engines
