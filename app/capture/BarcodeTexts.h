#pragma once
// The texts of the barcodes in a picture as barcode capture shows them.
#include <QString>

#include "app/sdk/Sdk.h"

namespace scanner {

// Appends each readable text of the barcodes in `image` followed by "\r\n"
// to `result`; when nothing readable was found, `error` says so
// ("识别条码失败!"), so the user is never shown an empty message.
void ReadBarcodeTexts(Sdk& sdk, Handle manager, TqImage image, QString* result, QString* error);

}  // namespace scanner
