#include "platform/PaintView.h"

namespace platform {

QImage PaintView(uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t bitCount) {
  QImage::Format format = QImage::Format_Invalid;
  switch (bitCount) {
    case 8: format = QImage::Format_Grayscale8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_ARGB32; break;  // B, G, R, A in memory on little-endian
    default: return QImage();
  }
  return QImage(bits, width, height, stride, format);
}

}  // namespace platform
