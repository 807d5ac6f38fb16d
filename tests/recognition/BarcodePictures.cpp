/*
 * Makes white test images and draws ZXing-encoded barcodes into them by writing straight into the
 * image's pixel buffer. WhiteImage creates the image and sets every byte to 255. DrawBarcode
 * encodes the text to a bit matrix and blackens one pixel for each set module. Picture row r is
 * written to buffer row imageHeight - 1 - r, so buffer row 0 holds the bottom of the picture.
 */
#include "BarcodePictures.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>

namespace recotest {

TqImage WhiteImage(int32_t width, int32_t height, int32_t type) {
  TqImage image = nullptr;
  if (TqCreateImage(width, height, type, &image) != TQ_OK) return nullptr;
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  // Filling stride times height bytes also whitens the padding at the end of each row, not just
  // width times bytes per pixel.
  std::fill(bits, bits + static_cast<size_t>(stride) * height, 255);
  return image;
}

ImageROI DrawBarcode(TqImage image, Symbology symbology, const std::wstring& text, int32_t x, int32_t y, int32_t width,
                 int32_t height) {
  // Any symbology other than QR and EAN-13 falls through to Code 128.
  const ZXing::BarcodeFormat format = symbology == Symbology::kQrCode   ? ZXing::BarcodeFormat::QRCode
                                      : symbology == Symbology::kEan13 ? ZXing::BarcodeFormat::EAN13
                                                                       : ZXing::BarcodeFormat::Code128;
  ZXing::MultiFormatWriter writer(format);
  // A zero margin keeps every matrix cell inside the code, so the returned box starts at the first
  // bar rather than at a quiet zone.
  writer.setEncoding(ZXing::CharacterSet::UTF8).setMargin(0);
  const ZXing::BitMatrix matrix = writer.encode(text, width, height);
  unsigned char* bits = nullptr;
  int32_t stride = 0, imageHeight = 0, type = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  TqGetImageHeight(image, &imageHeight);
  TqGetImageType(image, &type);
  // A colour pixel has its three bytes zeroed, so it turns black in every channel.
  const int32_t bytes = type == TQ_IMAGE_COLOR ? 3 : 1;
  // Right and bottom are exclusive: a single pixel drawn at (5, 7) gives {5, 7, 6, 8}. If no
  // module is set, the sentinel {INT32_MAX, INT32_MAX, 0, 0} comes back unchanged.
  ImageROI drawn{INT32_MAX, INT32_MAX, 0, 0};
  for (int32_t row = 0; row < matrix.height(); ++row) {
    // Nothing is clipped, so x, y and the matrix size must keep every written pixel inside the
    // image.
    unsigned char* line = bits + static_cast<size_t>(imageHeight - 1 - (y + row)) * stride;
    for (int32_t column = 0; column < matrix.width(); ++column)
      if (matrix.get(column, row)) {
        std::fill_n(line + static_cast<size_t>(x + column) * bytes, bytes, 0);
        drawn = ImageROI{std::min(drawn.left, x + column), std::min(drawn.top, y + row),
                         std::max(drawn.right, x + column + 1), std::max(drawn.bottom, y + row + 1)};
      }
  }
  return drawn;
}

}  // namespace recotest
