/*
 * Joins the SDK's barcode texts, each followed by "\r\n"; a failed SDK call adds nothing, and a
 * result that is still empty gets the error text.
 */
#include "app/capture/BarcodeTexts.h"

#include <string>
#include <vector>

namespace scanner {

void ReadBarcodeTexts(Sdk& sdk, Handle manager, TqImage image, QString* result, QString* error) {
  std::vector<std::wstring> texts;
  if (sdk.ReadBarcodes(manager, image, &texts) == TQ_OK)
    for (const std::wstring& text : texts) *result += QString::fromStdWString(text) + "\r\n";
  if (result->isEmpty()) *error = QStringLiteral("识别条码失败!");
}

}  // namespace scanner
